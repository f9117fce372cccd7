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

# The readers of outside files under libFuzzer: a clang build of their own, each
# target fuzzed for OSTREL_FUZZ_SECONDS (20) from its seeds, all at once.
fuzz=build/fuzz
if ! command -v clang++ >/dev/null; then
  echo "clang++ (Debian package clang) is needed to build the fuzz targets" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DOSTREL_BUILD_FUZZERS=ON -DOSTREL_BUILD_TESTS=OFF -DOSTREL_WERROR=OFF \
  -DOSTREL_FUZZ_SECONDS="${OSTREL_FUZZ_SECONDS:-20}"
cmake --build "$fuzz" -j "$(ostrel_jobs)" --target ostrel_fuzzers
ctest --test-dir "$fuzz" --output-on-failure -j "$(ostrel_jobs)"
