# `cmake --install` puts the command, its manual page, its licence, its README and the examples
# in place; cpack makes a
# Debian package of them, which adds the Debian changelog and lintian's overrides (the component
# "debian", which `cmake --install` leaves out). For Windows, cpack makes a ZIP with the program,
# its README and the licences of what is linked in.
set(CPACK_PACKAGE_NAME qvconvert)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

if(WIN32)
    set(QV_WINDOWS_LICENSES "" CACHE PATH
        "Folder of the licence texts of the libraries linked into the Windows program")
    install(TARGETS qvconvert RUNTIME DESTINATION .)
    # Text files for Windows end their lines with CR LF, as Notepad and every Windows editor
    # expect.
    configure_file(docs/windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY
        NEWLINE_STYLE CRLF)
    configure_file(LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
        DESTINATION .)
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

set(CPACK_PACKAGE_CONTACT "qvconvert maintainers <maintainers@qvconvert.invalid>")

install(TARGETS qvconvert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Compressed as Debian wants documentation: gzip -9, without the file's name and time, so that
# the same source gives the same bytes.
function(qv_gzip source output)
    add_custom_command(
        OUTPUT ${output}
        COMMAND gzip -9n -c ${source} > ${output}
        DEPENDS ${source}
        VERBATIM)
endfunction()

set(QV_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/qvconvert.1.gz)
qv_gzip(${CMAKE_CURRENT_SOURCE_DIR}/docs/qvconvert.1 ${QV_MAN_PAGE})
add_custom_target(qvconvert_man ALL DEPENDS ${QV_MAN_PAGE})
install(FILES ${QV_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright file in Debian's machine-readable format, its licence text taken from LICENSE:
# each line indented by one space, an empty line written as " .".
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright "${licence}")
set(QV_COPYRIGHT ${CMAKE_MATCH_1})
string(FIND "${licence}" "Permission is hereby granted" licence_start)
string(SUBSTRING "${licence}" ${licence_start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " QV_LICENCE_TEXT " ${licence}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/copyright.in
               ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The README (with the steps of a migration) compressed as Debian wants it, and the examples:
# each old script beside the XML script it converts to.
set(QV_README ${CMAKE_CURRENT_BINARY_DIR}/README.md.gz)
qv_gzip(${CMAKE_CURRENT_SOURCE_DIR}/README.md ${QV_README})
add_custom_target(qvconvert_readme ALL DEPENDS ${QV_README})
install(FILES ${QV_README} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(QV_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
qv_gzip(${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog ${QV_CHANGELOG})
add_custom_target(qvconvert_changelog ALL DEPENDS ${QV_CHANGELOG})
install(FILES ${QV_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME qvconvert
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts sectioned find-and-replace scripts into XML scripts")
# Lines of at most 79 characters, as Debian wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "qvconvert converts find-and-replace scripts from an old, sectioned plain-text
format into XML scripts (.qvk), in batches chosen by a file mask. Every search
text, flag, option and folder comes through unchanged, and a file reported as
converted has a complete XML script beside it; an existing XML script is
replaced only by a completely written new one.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# One package of both components: the default one and "debian".
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
# The wxWidgets base and xml runtime, the charset detector, and the C and C++ runtimes the
# build links against.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libwxbase3.2-1 (>= 3.2.2), libuchardet0 (>= 0.0.7), libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0)")
include(CPack)
