#!/usr/bin/env bash
# The thread tests (tests whose name holds "Thread" or "Concurrent") under
# ThreadSanitizer, in a build of their own: only their programs are built.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ostrel_install_packages "${OSTREL_PACKAGES[@]}" "${OSTREL_TEST_PACKAGES[@]}"
ostrel_ensure_locale de_DE.UTF-8

build=build/tsan
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DOSTREL_TSAN=ON -DOSTREL_WERROR=ON -DOSTREL_BUILD_TESTS=ON
cmake --build "$build" -j "$(ostrel_jobs)" --target ostrel_thread_tests
ctest --test-dir "$build" --output-on-failure -j "$(ostrel_jobs)" --no-tests=error "$@"
