# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model, for
# std::thread). The libraries come from QUENMOOR_WINDOWS_PREFIX, where
# scripts/windows installs them, all static, so every program is one file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# try_compile runs in projects of its own, which must see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUENMOOR_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${QUENMOOR_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${QUENMOOR_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(BUILD_SHARED_LIBS OFF CACHE BOOL "")

# pkg-config reads the prefix's files alone, with the libraries they need in turn.
set(ENV{PKG_CONFIG_LIBDIR} ${QUENMOOR_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# The C and C++ runtimes and winpthread linked in: no DLL to ship beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# Tests of the Windows programs run under Wine.
find_program(QUENMOOR_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QUENMOOR_WINE64 wine64)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENMOOR_WINE64})
