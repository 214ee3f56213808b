# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the POSIX
# thread model, which std::thread and std::mutex need).  Everything is linked
# statically, so that vornel.exe and the test programs need no DLL beside
# them.  GoogleTest is built from Debian's sources for the target; the tests
# run under wine, with a wine prefix of the build's own.
#
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORNEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORNEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORNEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VORNEL_MINGW_TRIPLET}-windres)

# Libraries and headers come from the target's tree only; programs run
# during the build come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VORNEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# The Windows zip holds the program, its help file and README side by side.
set(CMAKE_INSTALL_BINDIR . CACHE PATH "Folder of the programs in the package" FORCE)

# Header-only and source-built dependencies taken from the build machine.
set(VORNEL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources, built for the target")
set(VORNEL_HOST_INCLUDE /usr/include CACHE PATH "Folder holding CLI/ and dtl/")

# Test lists are read from the test programs when the tests run, not while
# they are linked: the build does not need wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Test programs run through wine: WINEDEBUG quiet, and a prefix inside the
# build folder so that the user's own ~/.wine is never touched.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(VORNEL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    if(VORNEL_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR
            ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
            ${VORNEL_WINE}
            CACHE STRING "Runs a target program on the build machine")
    endif()
endif()
