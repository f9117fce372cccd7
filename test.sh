#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ostrel_install_packages "${OSTREL_PACKAGES[@]}" "${OSTREL_TEST_PACKAGES[@]}"
# Every test program runs under this decimal-comma locale.
ostrel_ensure_locale de_DE.UTF-8

build=build/test
# Share the compiler cache between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DOSTREL_SANITIZE=ON -DOSTREL_WERROR=ON -DOSTREL_BUILD_TESTS=ON
cmake --build "$build" -j "$(ostrel_jobs)"
ctest --test-dir "$build" --output-on-failure -j "$(ostrel_jobs)" "$@"
