# The hardening every program is built with; scripts/package-test.sh checks the Linux binary
# and scripts/windows.sh the Windows one.
#   Linux:   a position-independent executable, relocations made read-only after they are all
#            bound at start (full RELRO), stack canaries, and, where the optimizer runs, glibc's
#            checked forms of memcpy, read and the like (_FORTIFY_SOURCE). The sanitizer and
#            fuzz builds leave the checked forms out: AddressSanitizer finds those overflows
#            itself, and does not see through the checked forms.
#   Windows: ASLR with the full 64-bit address range, DEP, and stack canaries.
# Every object is compiled with the executables' -fPIE, the static library's too: a precompiled
# header made with -fPIC is refused by a target that reuses it with -fPIE.
add_compile_options(-fstack-protector-strong)

if(WIN32)
    # The canaries' check comes from libssp, which is linked statically with the rest.
    add_link_options(-fstack-protector-strong LINKER:--dynamicbase,--nxcompat,--high-entropy-va)
    return()
endif()

include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "The linker cannot make position-independent executables: ${pie_output}")
endif()
add_compile_options(-fPIE)
add_link_options(-pie LINKER:-z,relro,-z,now)

if(NOT QV_SANITIZE AND NOT QV_FUZZ)
    # The compiler may define it already, to another level.
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>
                        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
endif()
