# zephra_stamp_selfcheck(target): stamp the target's file after every link, so that its self-check passes.
function(zephra_stamp_selfcheck target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -P ${ZEPHRA_ROOT}/cmake/stamp_selfcheck.cmake
        VERBATIM)
endfunction()
