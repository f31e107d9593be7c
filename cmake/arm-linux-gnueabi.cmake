# Cross build for the handheld: ARM920T (ARMv4T), 32-bit, little-endian.
#
# Any ARMv4T toolchain will do: VOSTREL_ARM_PREFIX is its compiler prefix
# (a path may lead it: /opt/gp2x/bin/arm-linux-), VOSTREL_ARM_TOOLCHAIN_SYSROOT
# its sysroot (empty: the compiler's own). The default is Debian's armel
# cross compiler, whose C and C++ runtime is built for ARMv5TE: programs
# linked with it run under qemu-arm and on ARMv5 or newer, not on the
# console itself (scripts/check_armv4t.py checks our own code).
# zlib comes from the private sysroot that scripts/arm-sysroot builds.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

if(NOT VOSTREL_ARM_PREFIX)
  set(VOSTREL_ARM_PREFIX arm-linux-gnueabi-)
endif()
set(VOSTREL_ARM_PREFIX ${VOSTREL_ARM_PREFIX} CACHE STRING "Compiler prefix of the ARMv4T toolchain")
set(CMAKE_C_COMPILER ${VOSTREL_ARM_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${VOSTREL_ARM_PREFIX}g++)
set(VOSTREL_ARM_TOOLCHAIN_SYSROOT "${VOSTREL_ARM_TOOLCHAIN_SYSROOT}" CACHE PATH "Sysroot of the ARMv4T toolchain")
if(VOSTREL_ARM_TOOLCHAIN_SYSROOT)
  set(CMAKE_SYSROOT ${VOSTREL_ARM_TOOLCHAIN_SYSROOT})
endif()

if(NOT VOSTREL_ARM_SYSROOT)
  set(VOSTREL_ARM_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/arm-sysroot)
endif()
get_filename_component(VOSTREL_ARM_SYSROOT ${VOSTREL_ARM_SYSROOT} ABSOLUTE)
set(VOSTREL_ARM_SYSROOT ${VOSTREL_ARM_SYSROOT} CACHE PATH "Folder with zlib for ARMv4T")

set(CMAKE_FIND_ROOT_PATH ${VOSTREL_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ZLIB_INCLUDE_DIR ${VOSTREL_ARM_SYSROOT}/usr/include CACHE PATH "")
set(ZLIB_LIBRARY ${VOSTREL_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/libz.a CACHE FILEPATH "")

set(CMAKE_C_FLAGS_INIT "-march=armv4t -marm")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -marm")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
