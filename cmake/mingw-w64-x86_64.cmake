# Cross-build for 64-bit Windows with Debian's MinGW-w64 (package mingw-w64):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DAS85_HOST_BUILD=$PWD/build   # a native build whose as85 assembles the sdk85 monitor
# Every program is linked statically, so that a bare Windows runs it with no
# DLL beside it: the C++ and GCC runtimes and the threads library are inside
# the .exe, and only the system's own DLLs are imported.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
# The posix thread model gives the whole C++ standard library, threads
# included; -static takes its winpthread in as well.
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries and headers from the MinGW tree only; programs from the build host.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
