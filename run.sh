#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ostrel_install_packages "${OSTREL_PACKAGES[@]}"

build=build/release
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCHMARKS=ON
cmake --build "$build" -j "$(ostrel_jobs)"
if [ -x "$build/main/OstrelRAW" ]; then
  if [ "$#" -eq 0 ]; then
    # First run: starter chart templates and the Demo job with its shot (nothing existing is changed).
    demo=$("$build/main/ostrel_firstrun")
    if [ -n "$demo" ]; then
      exec "$build/main/OstrelRAW" -jobName Demo -chartImage "$demo"
    fi
  fi
  exec "$build/main/OstrelRAW" "$@"
fi
echo "Built; the program is not part of this build yet."
