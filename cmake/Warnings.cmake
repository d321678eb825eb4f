# The warnings every target is built with. They hold what the code already does: no shadowed
# names, no silent narrowing or sign changes, no C casts, standard C++ only. CI makes them errors
# (QV_WARNINGS_AS_ERRORS), on g++, clang++ and the Windows cross-compiler alike.
option(QV_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(qv_enable_warnings target)
    set(warnings -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
        -Wold-style-cast)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        list(APPEND warnings -Wduplicated-cond -Wlogical-op)
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        list(APPEND warnings -Wshadow-all -Wimplicit-fallthrough)
    endif()
    if(QV_WARNINGS_AS_ERRORS)
        list(APPEND warnings -Werror)
    endif()
    target_compile_options(${target} PRIVATE ${warnings})
endfunction()
