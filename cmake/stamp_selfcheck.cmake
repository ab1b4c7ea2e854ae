# Appends the self-check stamp to a finished executable: cmake -DFILE=path -P stamp_selfcheck.cmake
# First line feeds, so that the stamped file is a multiple of 8 bytes long (a signer then appends its certificate
# table right behind the stamp, without padding of its own); then the stamp (93 bytes):
#   "ZEPHRA-SELFCHECK " + length (10 digits) + " " + SHA-256 of the file so far + "\n"
# The hash leaves out the two header fields that Authenticode signing changes, the PE CheckSum and the
# certificate table's data-directory entry, so that signing the stamped file keeps the self-check passing
# (app/self_check.h). The file must not be signed yet: signing comes after stamping.
if(NOT FILE)
    message(FATAL_ERROR "stamp_selfcheck: FILE is not set")
endif()

# A little-endian number of `size` bytes at `offset` of FILE.
function(read_le offset size out)
    file(READ "${FILE}" hex OFFSET ${offset} LIMIT ${size} HEX)
    set(value "")
    math(EXPR last "${size} - 1")
    foreach(i RANGE ${last})
        math(EXPR at "${i} * 2")
        string(SUBSTRING "${hex}" ${at} 2 byte)
        set(value "${byte}${value}")
    endforeach()
    math(EXPR value "0x${value}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

read_le(60 4 pe)
file(READ "${FILE}" signature OFFSET ${pe} LIMIT 4 HEX)
if(NOT signature STREQUAL "50450000")
    message(FATAL_ERROR "stamp_selfcheck: ${FILE} is no PE file")
endif()
math(EXPR optional "${pe} + 24")
read_le(${optional} 2 magic)
if(magic EQUAL 267)  # 0x10B, PE32
    math(EXPR directory "${optional} + 96")
elseif(magic EQUAL 523)  # 0x20B, PE32+
    math(EXPR directory "${optional} + 112")
else()
    message(FATAL_ERROR "stamp_selfcheck: ${FILE} has no PE32 optional header")
endif()
math(EXPR checksum_at "${optional} + 64")
math(EXPR cert_entry_at "${directory} + 32")
file(READ "${FILE}" cert_entry OFFSET ${cert_entry_at} LIMIT 8 HEX)
if(NOT cert_entry STREQUAL "0000000000000000")
    message(FATAL_ERROR "stamp_selfcheck: ${FILE} is signed already; stamp first, then sign")
endif()

file(SIZE "${FILE}" size)
math(EXPR padding "(8 - (${size} + 93) % 8) % 8")
if(padding GREATER 0)
    string(REPEAT "\n" ${padding} feeds)
    file(APPEND "${FILE}" "${feeds}")
endif()
file(SIZE "${FILE}" length)

# SHA-256 of the file without the two fields: the bytes before the checksum, those between it and the entry, and
# those behind the entry.
math(EXPR between_from "${checksum_at} + 4 + 1")
math(EXPR between_size "${cert_entry_at} - ${checksum_at} - 4")
math(EXPR rest_from "${cert_entry_at} + 8 + 1")
execute_process(
    COMMAND sh -c "{ head -c ${checksum_at} \"$0\" && tail -c +${between_from} \"$0\" | head -c ${between_size} && tail -c +${rest_from} \"$0\"; } | sha256sum" "${FILE}"
    OUTPUT_VARIABLE sum
    RESULT_VARIABLE status)
string(SUBSTRING "${sum}" 0 64 hash)
if(NOT status EQUAL 0 OR NOT hash MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "stamp_selfcheck: cannot hash ${FILE}")
endif()

string(LENGTH "${length}" digits)
if(digits GREATER 10)
    message(FATAL_ERROR "stamp_selfcheck: ${FILE} is too large")
endif()
set(padded "0000000000${length}")
string(LENGTH "${padded}" total)
math(EXPR start "${total} - 10")
string(SUBSTRING "${padded}" ${start} 10 padded)
file(APPEND "${FILE}" "ZEPHRA-SELFCHECK ${padded} ${hash}\n")
