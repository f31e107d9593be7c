# Cross build for the handheld: ARM920T (ARMv4T), 32-bit, little-endian.
# zlib comes from the private sysroot that scripts/arm-sysroot unpacks.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

if(NOT VOSTREL_ARM_SYSROOT)
  set(VOSTREL_ARM_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/arm-sysroot)
endif()
get_filename_component(VOSTREL_ARM_SYSROOT ${VOSTREL_ARM_SYSROOT} ABSOLUTE)
set(VOSTREL_ARM_SYSROOT ${VOSTREL_ARM_SYSROOT} CACHE PATH "Folder with zlib for armel")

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
