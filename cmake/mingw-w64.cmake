# Cross build for 64-bit Windows with Debian's mingw-w64 (tools/build-windows.sh).
#
# The -posix compilers: the -win32 ones have no std::thread and no std::mutex. Linked statically,
# so that the programs need only the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNBECK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARNBECK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNBECK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNBECK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARNBECK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")  # a release carries no symbols

# Test programs run under Wine; tools/build-windows.sh starts its server first.
find_program(TARNBECK_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNBECK_WINE})

# -O2 as Debian builds: GCC 12's -O3 warns of uninitialised bytes inside libstdc++'s strings
# (a known false report), which -Werror would make fatal.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the release build")
