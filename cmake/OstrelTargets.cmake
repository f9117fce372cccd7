# Helpers for the module tests and benchmarks.
#
# ostrel_add_test(<name> SOURCES <files...> LIBS <targets...> [QT])
#   A GoogleTest executable registered with CTest. QT runs it with the offscreen
#   platform and without leak checking (Qt keeps process-lifetime allocations).
# ostrel_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
#   A Google Benchmark executable; benchmarks are not run as tests.

set(OSTREL_TEST_DATA_DIR "${CMAKE_SOURCE_DIR}/tests/data")
# Published reference data kept in the repository beside the other fixtures.
set(OSTREL_SHARED_TESTDATA_DIR "${CMAKE_SOURCE_DIR}/tests/data")

function(ostrel_add_test name)
  if(NOT OSTREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    OSTREL_TEST_DATA_DIR="${OSTREL_TEST_DATA_DIR}"
    OSTREL_SHARED_TESTDATA_DIR="${OSTREL_SHARED_TESTDATA_DIR}")
  set(env "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen" "QT_QUICK_BACKEND=software"
                    "ASAN_OPTIONS=detect_leaks=0")
  else()
    list(APPEND env "ASAN_OPTIONS=detect_leaks=1")
  endif()
  # Run through env(1): a list-valued ENVIRONMENT property does not survive test discovery.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${env}")
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 300)
endfunction()

function(ostrel_add_benchmark name)
  if(NOT OSTREL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE
    OSTREL_TEST_DATA_DIR="${OSTREL_TEST_DATA_DIR}"
    OSTREL_SHARED_TESTDATA_DIR="${OSTREL_SHARED_TESTDATA_DIR}")
endfunction()
