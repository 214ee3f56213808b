# What the install puts beside the programs (manual pages, bash completion,
# the package documents) and the two Debian packages that `cpack -G DEB`
# makes of it: "vornel" (component console) and "talvix" (component dialog).
# Included by the top-level CMakeLists.txt after every install rule.

find_program(GZIP_EXECUTABLE gzip)

# Debian wants manual pages and changelogs compressed with gzip -9n (no name
# or time stamp inside, so the package is reproducible).
function(vornel_gzipped_file source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP_EXECUTABLE} -9n -c ${source} > ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${output}")
endfunction()

set(VORNEL_PACKAGE_FILES ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${VORNEL_PACKAGE_FILES})
set(vornel_man_pages vornel)
if(TARGET talvix)
    list(APPEND vornel_man_pages talvix)
endif()
# The manual pages name the project's version and release date in their
# headers; the installed copies are configured from the ones in docs/man
# (both of them, which the manual page test reads).
foreach(page vornel talvix)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${VORNEL_PACKAGE_FILES}/${page}.1 @ONLY)
endforeach()
set(vornel_compressed)
if(GZIP_EXECUTABLE)
    foreach(page ${vornel_man_pages})
        vornel_gzipped_file(${VORNEL_PACKAGE_FILES}/${page}.1
                            ${VORNEL_PACKAGE_FILES}/${page}.1.gz)
        list(APPEND vornel_compressed ${VORNEL_PACKAGE_FILES}/${page}.1.gz)
    endforeach()
    vornel_gzipped_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian
                        ${VORNEL_PACKAGE_FILES}/changelog.Debian.gz)
    list(APPEND vornel_compressed ${VORNEL_PACKAGE_FILES}/changelog.Debian.gz)
    add_custom_target(vornel_package_files ALL DEPENDS ${vornel_compressed})
else()
    message(STATUS "gzip not found: the manual pages are installed uncompressed")
endif()

# A manual page of `component`, compressed where gzip is there.
function(vornel_install_man_page page component)
    if(GZIP_EXECUTABLE)
        install(FILES ${VORNEL_PACKAGE_FILES}/${page}.1.gz
                DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    else()
        install(FILES ${VORNEL_PACKAGE_FILES}/${page}.1
                DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    endif()
endfunction()

# The copyright and the changelog of package `name`.
function(vornel_install_package_documents name component)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
    if(GZIP_EXECUTABLE)
        install(FILES ${VORNEL_PACKAGE_FILES}/changelog.Debian.gz
                DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
    endif()
endfunction()

vornel_install_man_page(vornel console)
install(FILES ${PROJECT_SOURCE_DIR}/cli/completion/vornel.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vornel COMPONENT console)
vornel_install_package_documents(vornel console)
# The documents vornel(1) points to.
install(FILES ${PROJECT_SOURCE_DIR}/docs/editors.md ${PROJECT_SOURCE_DIR}/docs/report-json.md
              ${PROJECT_SOURCE_DIR}/docs/safe-in-place.md ${PROJECT_SOURCE_DIR}/docs/settings.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vornel COMPONENT console)
if(TARGET talvix)
    vornel_install_man_page(talvix dialog)
    vornel_install_package_documents(talvix dialog)
endif()

# The Debian packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornel)
set(CPACK_PACKAGE_VENDOR Zantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The project's own contact, as in packaging/changelog.Debian and copyright.
set(VORNEL_MAINTAINER
    "Seed 38c434a6 maintainers <maintainers@users.noreply.c-seed-38c434a6.example>")
set(CPACK_PACKAGE_CONTACT "${VORNEL_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL console)
if(TARGET talvix)
    list(APPEND CPACK_COMPONENTS_ALL dialog)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORNEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies on shared libraries come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME vornel)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SECTION devel)
# --verify compiles with gfortran; everything else works without it.
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SUGGESTS gfortran)
set(CPACK_COMPONENT_CONSOLE_DESCRIPTION
    "Fortran statement label renumbering and program unit splitting\n\
Vornel renumbers the statement labels of Fortran source files, fixed form\n\
and free form, in the order of their definitions, from a start number by an\n\
increment, and rewrites every reference to them. It also splits a source file\n\
into one file per program unit.\n\
.\n\
This package holds the console program vornel: runs over lists of files or\n\
whole trees, a filter for editors, a check for CI jobs and pre-commit hooks,\n\
a diff preview, a check with the Fortran compiler before a file is replaced\n\
and a JSON report, with its manual page and bash completion.")

set(CPACK_DEBIAN_DIALOG_PACKAGE_NAME talvix)
set(CPACK_DEBIAN_DIALOG_PACKAGE_SECTION devel)
# The platform plugins are loaded at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_DIALOG_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The tool tips are Japanese; without a CJK font they fall back to English.
set(CPACK_DEBIAN_DIALOG_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_COMPONENT_DIALOG_DESCRIPTION
    "desktop dialog for Fortran label renumbering and splitting\n\
Vornel renumbers the statement labels of Fortran source files, fixed form\n\
and free form, in the order of their definitions, and splits source files\n\
into one file per program unit.\n\
.\n\
This package holds talvix, the Qt 6 dialog of Vornel: a list of files to\n\
drop on, the options, a destination folder and a summary of each run, with\n\
its help file, desktop entry, icon and manual page.")

include(CPack)
