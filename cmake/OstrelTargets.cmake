# Helpers for the module tests and benchmarks.
#
# ostrel_add_test(<name> SOURCES <files...> LIBS <targets...> [QT])
#   A GoogleTest executable registered with CTest. QT runs it with the offscreen
#   platform and without leak checking (Qt keeps process-lifetime allocations).
#   Every test program has the shared main (tests/support/TestMain.cpp), which
#   runs it under the de_DE.UTF-8 locale; tests/support/TestNumbers.h writes and
#   reads C numbers whatever the locale.
#   With OSTREL_TSAN only the thread tests are registered, and target
#   ostrel_thread_tests builds their programs: tests whose name holds "Thread"
#   or "Concurrent" (TEST or TEST_F), run under ThreadSanitizer
#   (scripts/test-threads.sh).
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

# The shared main of the test programs.
function(ostrel_test_main)
  if(NOT TARGET ostrel_test_main)
    add_library(ostrel_test_main STATIC "${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp")
    target_include_directories(ostrel_test_main PUBLIC "${CMAKE_SOURCE_DIR}/tests/support")
    target_link_libraries(ostrel_test_main PUBLIC GTest::gtest)
  endif()
endfunction()

# True in <out> when one of the sources defines a test whose name holds
# "Thread" or "Concurrent".
function(ostrel_has_thread_tests out)
  set(found FALSE)
  foreach(src ${ARGN})
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(STRINGS "${path}" hits REGEX "^TEST(_F)?\\([A-Za-z0-9_]+, *[A-Za-z0-9_]*(Thread|Concurrent)")
    if(hits)
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(ostrel_add_test name)
  if(NOT OSTREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  ostrel_test_main()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ostrel_test_main)
  target_compile_definitions(${name} PRIVATE OSTREL_TEST_DATA_DIR="${OSTREL_TEST_DATA_DIR}")
  set(filter "")
  if(OSTREL_TSAN)
    # Only programs with thread tests are built (target ostrel_thread_tests).
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    ostrel_has_thread_tests(threads ${T_SOURCES})
    if(NOT threads)
      return()
    endif()
    if(NOT TARGET ostrel_thread_tests)
      add_custom_target(ostrel_thread_tests)
    endif()
    add_dependencies(ostrel_thread_tests ${name})
    # Matched in the test name, not the suite (a suite may be named after a thread class).
    set(filter TEST_FILTER "*.*Thread*:*.*Concurrent*")
  endif()
  set(env "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions='${CMAKE_SOURCE_DIR}/scripts/tsan.supp'")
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
    ${filter}
    PROPERTIES TIMEOUT 300 LABELS ostrel_gtest)
endfunction()

function(ostrel_add_benchmark name)
  if(NOT OSTREL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE OSTREL_TEST_DATA_DIR="${OSTREL_TEST_DATA_DIR}")
  # Benchmarks share the tests' helpers (C numbers), also in a build without tests.
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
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
