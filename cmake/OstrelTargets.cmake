# Helpers for the module tests and benchmarks.
#
# ostrel_add_test(<name> SOURCES <files...> LIBS <targets...> [QT])
#   A GoogleTest executable registered with CTest. QT runs it with the offscreen
#   platform and without leak checking (Qt keeps process-lifetime allocations).
# ostrel_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
#   A Google Benchmark executable; benchmarks are not run as tests.
# ostrel_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> [SEEDS <files or folders...>])
#   A reader of outside files driven through LLVMFuzzerTestOneInput (fuzz/).
#   With OSTREL_BUILD_FUZZERS (clang) it is a libFuzzer executable and the CTest
#   test <name> fuzzes it for OSTREL_FUZZ_SECONDS from its seeds: the SEEDS
#   (files of Debian packages, small ones taken) and fuzz/seeds/<name>.
#   With OSTREL_BUILD_TESTS the same sources are linked with a replay main and
#   the test <name>_regressions runs every input kept in fuzz/regressions/<name>.

set(OSTREL_TEST_DATA_DIR "${CMAKE_SOURCE_DIR}/tests/data")
set(OSTREL_SHARED_TESTDATA_DIR "${CMAKE_SOURCE_DIR}/../shared/testdata")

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

set(OSTREL_FUZZ_DIR "${CMAKE_SOURCE_DIR}/fuzz")

function(ostrel_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(OSTREL_BUILD_FUZZERS)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS} ostrel_fuzz_support)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(ostrel_fuzzers ${name})
    add_test(NAME ${name}
             COMMAND "${OSTREL_FUZZ_DIR}/run-fuzzer.sh" $<TARGET_FILE:${name}> ${OSTREL_FUZZ_SECONDS}
                     "${CMAKE_BINARY_DIR}/fuzz-work/${name}" "${OSTREL_FUZZ_DIR}/seeds/${name}"
                     "${CMAKE_BINARY_DIR}/fuzz-seeds/${name}" ${F_SEEDS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED ostrel_fuzz_seeds)
  endif()
  if(OSTREL_BUILD_TESTS)
    add_executable(${name}_replay ${F_SOURCES} "${OSTREL_FUZZ_DIR}/ReplayMain.cpp")
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS} ostrel_fuzz_support)
    add_test(NAME ${name}_regressions
             COMMAND ${name}_replay "${OSTREL_FUZZ_DIR}/regressions/${name}" "${OSTREL_FUZZ_DIR}/seeds/${name}")
    set_tests_properties(${name}_regressions PROPERTIES TIMEOUT 300 ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
