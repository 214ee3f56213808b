# Header-only libraries (CLI11, dtl, toml++) taken from the build machine for a cross
# build.  The target has no packages of them, and the build machine's include
# folder cannot go on the target's include path whole: its C library headers
# would be found there.  The libraries' own folders alone are copied into the
# build folder and put on the include path.
set(vornel_host_headers ${CMAKE_BINARY_DIR}/host-headers)
foreach(library CLI dtl toml++)
    if(NOT IS_DIRECTORY ${VORNEL_HOST_INCLUDE}/${library})
        message(FATAL_ERROR "${library} headers not found in ${VORNEL_HOST_INCLUDE}")
    endif()
    file(COPY ${VORNEL_HOST_INCLUDE}/${library} DESTINATION ${vornel_host_headers})
endforeach()
include_directories(SYSTEM ${vornel_host_headers})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
