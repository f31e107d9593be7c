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

# vostrel_fuzz(<name> SOURCES ... LIBS ...): a libFuzzer target (clang only).
# scripts/test runs each for a bounded time, seeded from fuzz/corpus/<name>.
function(vostrel_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} vostrel_devices_host)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# vostrel_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program.
function(vostrel_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} vostrel_devices_host benchmark::benchmark)
endfunction()
