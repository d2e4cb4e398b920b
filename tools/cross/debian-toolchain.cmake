# Cross builds for another Debian architecture with Debian's cross compilers
# (g++-<triplet>), against a sysroot of that architecture's packages unpacked
# with dpkg -x (tools/cross-sysroot makes one). Programs built here run on the
# build machine under qemu-user with the sysroot as their root.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=tools/cross/debian-toolchain.cmake \
#         -DLECTOV_CROSS_ARCH=armhf -DLECTOV_CROSS_SYSROOT=<sysroot>
#
# LECTOV_CROSS_ARCH: armhf, arm64 or i386.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LECTOV_CROSS_ARCH LECTOV_CROSS_SYSROOT)
if(NOT LECTOV_CROSS_ARCH OR NOT LECTOV_CROSS_SYSROOT)
  message(FATAL_ERROR "set LECTOV_CROSS_ARCH (armhf, arm64, i386) and LECTOV_CROSS_SYSROOT")
endif()

# architecture: compilers' prefix, multiarch directory, processor, qemu-user program
if(LECTOV_CROSS_ARCH STREQUAL "armhf")
  set(lectov_cross arm-linux-gnueabihf arm-linux-gnueabihf arm qemu-arm)
elseif(LECTOV_CROSS_ARCH STREQUAL "arm64")
  set(lectov_cross aarch64-linux-gnu aarch64-linux-gnu aarch64 qemu-aarch64)
elseif(LECTOV_CROSS_ARCH STREQUAL "i386")
  set(lectov_cross i686-linux-gnu i386-linux-gnu i686 qemu-i386)
else()
  message(FATAL_ERROR "no cross build for the architecture ${LECTOV_CROSS_ARCH}")
endif()
list(GET lectov_cross 0 lectov_prefix)
list(GET lectov_cross 1 lectov_multiarch)
list(GET lectov_cross 2 lectov_processor)
list(GET lectov_cross 3 lectov_qemu)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${lectov_processor})
set(CMAKE_LIBRARY_ARCHITECTURE ${lectov_multiarch})
set(CMAKE_C_COMPILER ${lectov_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${lectov_prefix}-g++)

# Headers and libraries come from the sysroot only; the compilers' own C
# library and C++ runtime stay where Debian's cross packages put them.
set(CMAKE_FIND_ROOT_PATH ${LECTOV_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The libraries' own dependencies (SDL's sound and X libraries) are found by
# the linker in the sysroot too; libpulse finds its common library through a
# run path, which the linker would look for on the host.
set(lectov_link_dirs
    "-Wl,-rpath-link,${LECTOV_CROSS_SYSROOT}/lib/${lectov_multiarch}"
    "-Wl,-rpath-link,${LECTOV_CROSS_SYSROOT}/usr/lib/${lectov_multiarch}"
    "-Wl,-rpath-link,${LECTOV_CROSS_SYSROOT}/usr/lib/${lectov_multiarch}/pulseaudio")
string(JOIN " " lectov_link_dirs ${lectov_link_dirs})
set(CMAKE_EXE_LINKER_FLAGS_INIT "${lectov_link_dirs}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${lectov_link_dirs}")

find_program(LECTOV_CROSS_QEMU ${lectov_qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LECTOV_CROSS_QEMU} -L ${LECTOV_CROSS_SYSROOT})

# pkg-config (uchardet) reads the sysroot's .pc files and prefixes their paths
# with the sysroot, not the host's.
set(ENV{PKG_CONFIG_LIBDIR}
    "${LECTOV_CROSS_SYSROOT}/usr/lib/${lectov_multiarch}/pkgconfig:${LECTOV_CROSS_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${LECTOV_CROSS_SYSROOT})
