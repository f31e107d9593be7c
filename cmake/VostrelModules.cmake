# vostrel_test(<name> SOURCES ... LIBS ...)
# One GoogleTest program per call; every test case becomes its own CTest
# entry, run through the cross emulator (qemu-arm) in the console build.
function(vostrel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vostrel_test_support vostrel_devices_host GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VOSTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endfunction()
