# The publisher's release: the identity that setup.exe and zephra.exe show (their version information and icon),
# set by tools/make-release.sh in a build tree of its own. Empty settings keep the program's own identity.
set(ZEPHRA_RELEASE_COMPANY "" CACHE STRING "The release's company name (version information)")
set(ZEPHRA_RELEASE_PRODUCT "" CACHE STRING "The release's product name (version information)")
set(ZEPHRA_RELEASE_DESCRIPTION "" CACHE STRING "The release's file description (version information)")
set(ZEPHRA_RELEASE_VERSION "" CACHE STRING "The release's version: one to four numbers, each 0 to 65535, e.g. 2.5.0")
set(ZEPHRA_RELEASE_ICON "" CACHE FILEPATH "The release's icon (.ico)")

# A text goes into a resource script's string as it is: no quote, backslash or line break.
foreach(name COMPANY PRODUCT DESCRIPTION VERSION)
    if(ZEPHRA_RELEASE_${name} MATCHES "[\"\\\\\t\r\n]")
        message(FATAL_ERROR "ZEPHRA_RELEASE_${name} holds a quote, a backslash or a line break: "
                            "${ZEPHRA_RELEASE_${name}}")
    endif()
endforeach()

set(company "Quillbrook Games")
set(product "Zephra")
set(version_text "${Zephra_VERSION}")
set(numbers ${Zephra_VERSION_MAJOR} ${Zephra_VERSION_MINOR} ${Zephra_VERSION_PATCH} 0)
if(NOT ZEPHRA_RELEASE_COMPANY STREQUAL "")
    set(company "${ZEPHRA_RELEASE_COMPANY}")
endif()
if(NOT ZEPHRA_RELEASE_PRODUCT STREQUAL "")
    set(product "${ZEPHRA_RELEASE_PRODUCT}")
endif()
if(NOT ZEPHRA_RELEASE_VERSION STREQUAL "")
    if(NOT ZEPHRA_RELEASE_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
        message(FATAL_ERROR "ZEPHRA_RELEASE_VERSION is not one to four numbers: ${ZEPHRA_RELEASE_VERSION}")
    endif()
    string(REPLACE "." ";" numbers "${ZEPHRA_RELEASE_VERSION}")
    foreach(n IN LISTS numbers)
        if(n GREATER 65535)
            message(FATAL_ERROR "ZEPHRA_RELEASE_VERSION has a number above 65535: ${ZEPHRA_RELEASE_VERSION}")
        endif()
    endforeach()
    list(LENGTH numbers count)
    while(count LESS 4)
        list(APPEND numbers 0)
        math(EXPR count "${count} + 1")
    endwhile()
    set(version_text "${ZEPHRA_RELEASE_VERSION}")
endif()
string(REPLACE ";" ", " numbers "${numbers}")

# The icon is copied to a fixed name, so that the resource scripts name it whatever the publisher's path holds.
set(icon "${ZEPHRA_ROOT}/res/zephra.ico")
if(NOT ZEPHRA_RELEASE_ICON STREQUAL "")
    set(icon "${ZEPHRA_RELEASE_ICON}")
endif()
file(READ "${icon}" icon_header LIMIT 4 HEX)
if(NOT icon_header STREQUAL "00000100")
    message(FATAL_ERROR "ZEPHRA_RELEASE_ICON is no icon file (.ico): ${icon}")
endif()
set(ZEPHRA_RELEASE_ICON_COPY ${CMAKE_BINARY_DIR}/generated/release.ico)
configure_file("${icon}" ${ZEPHRA_RELEASE_ICON_COPY} COPYONLY)

set(ZEPHRA_RELEASE_HEADER ${CMAKE_BINARY_DIR}/generated/release_identity.h)
set(description_line "")
if(NOT ZEPHRA_RELEASE_DESCRIPTION STREQUAL "")
    set(description_line "#define ZEPHRA_RELEASE_DESCRIPTION \"${ZEPHRA_RELEASE_DESCRIPTION}\"")
endif()
file(CONFIGURE OUTPUT ${ZEPHRA_RELEASE_HEADER} CONTENT [[
// The release's identity (cmake/ReleaseIdentity.cmake), for the resource scripts of setup.exe and zephra.exe.
#define ZEPHRA_COMPANY_NAME "@company@"
#define ZEPHRA_PRODUCT_NAME "@product@"
#define ZEPHRA_RELEASE_NUMBERS @numbers@
#define ZEPHRA_RELEASE_VERSION_TEXT "@version_text@"
#define ZEPHRA_RELEASE_ICON "@ZEPHRA_RELEASE_ICON_COPY@"
@description_line@
]] @ONLY)
