#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs every
# test, then runs each fuzzer for a bounded time. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DHM_SANITIZE=ON -DHM_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# libtesseract parallelises with OpenMP, whose busy-waiting threads starve each other
# when many recognition tests run side by side; the application runs it on one thread.
export OMP_THREAD_LIMIT=1
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600

scripts/fuzz.sh
