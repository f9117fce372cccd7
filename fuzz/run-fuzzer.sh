#!/usr/bin/env bash
# Fuzzes one target for a while from its seeds:
#   run-fuzzer.sh <fuzzer> <seconds> <work folder> <seed file or folder>...
# Seeds are copied into <work folder>/seeds (from folders only files up to 64 KiB,
# the 40 smallest); new inputs collect in <work folder>/corpus. A failing input is
# left in the work folder as crash-*, timeout-*, leak-* or oom-*: keep it under
# fuzz/regressions/<target>/ once it is mended, so the tests replay it.
set -euo pipefail
fuzzer=$1 seconds=$2 work=$3
shift 3
mkdir -p "$work/corpus" "$work/seeds"
for source in "$@"; do
  if [ -f "$source" ]; then
    cp -f "$source" "$work/seeds/"
  elif [ -d "$source" ]; then
    find "$source" -maxdepth 2 -type f -size -65k -printf '%s\t%p\n' | sort -n | head -n 40 | cut -f2- |
      while IFS= read -r f; do cp -f "$f" "$work/seeds/$(basename "$f")"; done
  fi
done
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$work/seeds"
