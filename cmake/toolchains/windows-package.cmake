# The Windows zip of a cross build (cpack -G ZIP, or the "package" target):
# vornel.exe, the help file Vornel.chm where chmcmd compiles it, a README and
# the licence, which every copy of the program carries.
# The help pages show the dialog's icon when VORNEL_HELP_ICON names the PNG
# that a native build made (app/icons/talvix-128.png); without it they show
# none, and the project file does not list the image.
set(VORNEL_HELP_ICON "" CACHE FILEPATH "PNG icon for the help pages")

# vornel.exe itself is installed by cli/, into CMAKE_INSTALL_BINDIR, which
# the toolchain file sets to the package's top folder.
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-package/README.txt
               ${CMAKE_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION .)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/package/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/package/LICENSE.txt DESTINATION .)

find_program(CHMCMD_EXECUTABLE chmcmd)
if(CHMCMD_EXECUTABLE)
    set(help_folder ${CMAKE_BINARY_DIR}/package/help)
    set(help_file ${help_folder}/Vornel.chm)
    # The pages are those the project file lists under [FILES], so that a
    # page added there is compiled in without a second list to keep.
    set(project_file ${PROJECT_SOURCE_DIR}/app/help/Vornel.hhp)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${project_file})
    file(STRINGS ${project_file} project_lines)
    set(help_inputs ${PROJECT_SOURCE_DIR}/app/help/Vornel.hhc)
    foreach(line ${project_lines})
        if(line MATCHES "^[A-Za-z0-9_]+\\.htm$")
            list(APPEND help_inputs ${PROJECT_SOURCE_DIR}/app/help/${line})
        endif()
    endforeach()
    set(copy_icon)
    if(VORNEL_HELP_ICON)
        set(copy_icon COMMAND ${CMAKE_COMMAND} -E copy ${VORNEL_HELP_ICON}
                      ${help_folder}/images/talvix.png)
    else()
        # chmcmd stops on a listed file that is not there.
        file(READ ${project_file} project_text)
        string(REPLACE "images/talvix.png\n" "" project_text "${project_text}")
        set(project_file ${CMAKE_BINARY_DIR}/package/Vornel.hhp)
        file(WRITE ${project_file} "${project_text}")
    endif()
    list(APPEND help_inputs ${project_file})
    add_custom_command(OUTPUT ${help_file}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${help_folder}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${help_folder}/images
        COMMAND ${CMAKE_COMMAND} -E copy ${help_inputs} ${help_folder}
        ${copy_icon}
        COMMAND ${CMAKE_COMMAND} -E chdir ${help_folder} ${CHMCMD_EXECUTABLE} --no-html-scan
                Vornel.hhp
        DEPENDS ${help_inputs} ${VORNEL_HELP_ICON}
        COMMENT "Compiling the help file Vornel.chm")
    add_custom_target(vornel_windows_help ALL DEPENDS ${help_file})
    install(FILES ${help_file} DESTINATION .)
else()
    message(STATUS "chmcmd (fp-utils) not found: the Windows zip has no help file")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vornel)
set(CPACK_PACKAGE_VENDOR Zantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fortran statement-label renumbering and source splitting")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
