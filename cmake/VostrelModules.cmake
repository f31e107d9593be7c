# vostrel_test(<name> SOURCES ... LIBS ...)
# One GoogleTest program per call; every test case becomes its own CTest
# entry, run through the cross emulator (qemu-arm) in the console build.
# With VOSTREL_TEST_CASES off (scripts/test) the program is one CTest entry
# that runs all of its cases in one process: a sanitizer's or the
# emulator's start-up, and the leak check at exit, once per program instead
# of once per case. CASES_APART keeps a program's cases in processes of
# their own there too, for cases that share state a process cannot reset.
# A source that vostrel_test_fixture made a library of is linked as that
# library instead of compiled again. The test directory builds its programs
# as unity builds (VOSTREL_UNITY_TESTS): a file's file-local helpers share
# one translation unit with its neighbours' and need names of their own.
function(vostrel_test name)
  cmake_parse_arguments(T "CASES_APART" "" "SOURCES;LIBS" ${ARGN})
  set(sources)
  set(fixtures)
  foreach(src ${T_SOURCES})
    get_filename_component(path ${src} ABSOLUTE)
    get_property(lib GLOBAL PROPERTY vostrel_fixture:${path})
    if(lib)
      list(APPEND fixtures ${lib})
    else()
      list(APPEND sources ${src})
    endif()
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${fixtures} ${T_LIBS} vostrel_test_support vostrel_devices_host
                        GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VOSTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(VOSTREL_TEST_CASES OR T_CASES_APART)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
  endif()
endfunction()

# vostrel_test_fixture(<library> SOURCES ... LIBS ...): fixture writers that
# many test programs list among their SOURCES, compiled once as a static
# library that vostrel_test links in their place.
function(vostrel_test_fixture name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${T_SOURCES})
  target_link_libraries(${name} PUBLIC ${T_LIBS})
  foreach(src ${T_SOURCES})
    get_filename_component(path ${src} ABSOLUTE)
    set_property(GLOBAL PROPERTY vostrel_fixture:${path} ${name})
  endforeach()
endfunction()

# vostrel_fuzz(<name> SOURCES ... LIBS ...): a libFuzzer target (clang only).
# scripts/test runs each for a bounded time, seeded from fuzz/corpus/<name>.
# The target vostrel_fuzz_targets builds them all (and nothing else).
if(VOSTREL_FUZZ AND NOT TARGET vostrel_fuzz_targets)
  add_custom_target(vostrel_fuzz_targets)
endif()
function(vostrel_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  add_dependencies(vostrel_fuzz_targets ${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS} vostrel_devices_host)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# vostrel_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program.
function(vostrel_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} vostrel_devices_host benchmark::benchmark)
endfunction()
