# Appends the self-check stamp to a finished executable: cmake -DFILE=path -P stamp_selfcheck.cmake
# The stamp is "ZEPHRA-SELFCHECK " + length (10 digits) + " " + SHA-256 of the file so far + "\n" (93 bytes);
# the program checks it at every start (app/self_check.h).
if(NOT FILE)
    message(FATAL_ERROR "stamp_selfcheck: FILE is not set")
endif()
file(SIZE "${FILE}" length)
file(SHA256 "${FILE}" hash)
string(LENGTH "${length}" digits)
if(digits GREATER 10)
    message(FATAL_ERROR "stamp_selfcheck: ${FILE} is too large")
endif()
set(padded "0000000000${length}")
string(LENGTH "${padded}" total)
math(EXPR start "${total} - 10")
string(SUBSTRING "${padded}" ${start} 10 padded)
file(APPEND "${FILE}" "ZEPHRA-SELFCHECK ${padded} ${hash}\n")
