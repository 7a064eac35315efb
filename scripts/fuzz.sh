#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for HM_FUZZ_SECONDS (default 20)
# on a copy of its seed corpus. Fails on the first crash, leak or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${HM_FUZZ_SECONDS:-20}
ls fuzz/*.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DHM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/fuzz -j "$(nproc)"

export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

work=""
log=""
current=""
# Whatever ends the run (a failing fuzzer, an interrupt, a failing command under set -e)
# names the target, shows the end of its log with the sanitizer's report, and removes
# the temporary folders.
finish() {
  local rc=$?
  if [ "$rc" -ne 0 ] && [ -n "$current" ]; then
    echo "fuzzer $current failed (exit $rc); end of its log:"
    [ -n "$log" ] && [ -f "$log" ] && tail -n 60 "$log"
  fi
  [ -n "$work" ] && rm -rf "$work"
  [ -n "$log" ] && rm -f "$log"
  exit "$rc"
}
trap finish EXIT

for src in fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  current=$name
  work=$(mktemp -d)
  log=$(mktemp)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
  echo "fuzzing $name for ${seconds}s"
  ./build/fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
      -print_final_stats=0 "$work" >"$log" 2>&1
  tail -n 3 "$log"
  rm -rf "$work" "$log"
  work=""
  log=""
done
current=""
echo "fuzzing: all targets ran without a crash"
