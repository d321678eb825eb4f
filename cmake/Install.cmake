# `cmake --install` puts the command and its manual page in place; cpack makes a Debian package,
# or for Windows a ZIP with the program, its README and the licences of what is linked in.
set(CPACK_PACKAGE_NAME qvconvert)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

if(WIN32)
    set(QV_WINDOWS_LICENSES "" CACHE PATH
        "Folder of the licence texts of the libraries linked into the Windows program")
    install(TARGETS qvconvert RUNTIME DESTINATION .)
    install(FILES docs/windows/README.txt DESTINATION .)
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
    if(QV_WINDOWS_LICENSES)
        install(DIRECTORY ${QV_WINDOWS_LICENSES}/ DESTINATION licenses)
    endif()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_STRIP_FILES ON)
    include(CPack)
    return()
endif()

include(GNUInstallDirs)

install(TARGETS qvconvert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(QV_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/qvconvert.1.gz)
add_custom_command(
    OUTPUT ${QV_MAN_PAGE}
    COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/docs/qvconvert.1 > ${QV_MAN_PAGE}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/qvconvert.1
    VERBATIM)
add_custom_target(qvconvert_man ALL DEPENDS ${QV_MAN_PAGE})
install(FILES ${QV_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "qvconvert maintainers <maintainers@qvconvert.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts sectioned find-and-replace scripts into XML scripts")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The wxWidgets base and xml runtime, and the C and C++ runtimes the build links against.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libwxbase3.2-1 (>= 3.2.2), libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0)")
include(CPack)
