# Windows builds with Debian's mingw-w64 compilers, against the libraries of
# tools/cross-windows-deps (SDL 1.2, SDL_gfx, uchardet and GoogleTest built
# from Debian's sources). Programs built here run on the build machine under
# Wine (tools/cross/wine-run), which is also how the tests start them.
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=tools/cross/mingw-toolchain.cmake \
#         -DLECTOV_CROSS_ARCH=win64 -DLECTOV_CROSS_SYSROOT=<prefix>
#
# LECTOV_CROSS_ARCH: win64 (x86-64) or win32 (i686). Without a prefix the file
# serves the libraries' own builds.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LECTOV_CROSS_ARCH LECTOV_CROSS_SYSROOT)
if(LECTOV_CROSS_ARCH STREQUAL "win64")
  set(lectov_host x86_64-w64-mingw32)
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
elseif(LECTOV_CROSS_ARCH STREQUAL "win32")
  set(lectov_host i686-w64-mingw32)
  set(CMAKE_SYSTEM_PROCESSOR x86)
else()
  message(FATAL_ERROR "set LECTOV_CROSS_ARCH to win64 or win32")
endif()

set(CMAKE_SYSTEM_NAME Windows)
# The POSIX thread model, whose C++ runtime has std::mutex (GoogleTest wants
# it); its winpthread goes into each program with the rest of the runtime.
set(CMAKE_C_COMPILER ${lectov_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${lectov_host}-g++-posix)
set(CMAKE_RC_COMPILER ${lectov_host}-windres)
# The compiler's C, C++ and thread runtimes go into each program and DLL, so
# that only the libraries' own DLLs travel with them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/${lectov_host})
if(LECTOV_CROSS_SYSROOT)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${LECTOV_CROSS_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR} "${LECTOV_CROSS_SYSROOT}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  # FindSDL looks for sdl-config's folder among the programs.
  set(ENV{SDLDIR} ${LECTOV_CROSS_SYSROOT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each build runs its programs in a Wine prefix of its own: a prefix has one
# wineserver and one desktop, which two test runs at once (two work trees)
# would share, and the first to end would end the other's programs.
set(CMAKE_CROSSCOMPILING_EMULATOR env LECTOV_WINEPREFIX=${CMAKE_BINARY_DIR}/wine
    ${CMAKE_CURRENT_LIST_DIR}/wine-run ${LECTOV_CROSS_ARCH})
# A console program, so that its messages reach the standard error stream
# (FindSDL would add -mwindows).
set(MINGW32_LIBRARY mingw32 CACHE STRING "link flags for MinGW")
