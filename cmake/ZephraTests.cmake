# Test helpers for both builds.
#   native: GoogleTest from Debian's libgtest-dev, each test case its own CTest entry.
#   win32:  GoogleTest built from Debian's sources with mingw, each program one CTest entry run under Wine
#           (tools/wine-run: the build's private Wine prefix, Xvfb when there is no display).

include(GoogleTest)
enable_testing()

if(WIN32)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # The sources compile with warnings of their own; they are not ours to clean.
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
else()
    find_package(GTest REQUIRED)
endif()

# zephra_native_test(name src...): a GoogleTest program over the portable core.
function(zephra_native_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE zephra_portable GTest::gtest_main)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES LABELS native
                         DISCOVERY_TIMEOUT 60)
endfunction()

# zephra_wine_test(name src...): a GoogleTest program over the whole host, run under Wine as one test.
function(zephra_wine_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE zephra_wine_support zephra_host gtest_main gtest)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS wine TIMEOUT 300)
endfunction()
