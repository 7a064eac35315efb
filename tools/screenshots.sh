#!/usr/bin/env bash
# Screenshots of the main window and of every settings tab for a visual check: builds
# hm_screenshots, runs it on a private X server (Xvfb) when one can be started, else on
# the offscreen platform, and writes the PNGs to the folder given (default:
# build/screenshots).
#   tools/screenshots.sh [OUTDIR] [BUILDDIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
build=${2:-build}
mkdir -p "$out"
cmake --build "$build" --target hm_screenshots -j 4
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime XDG_DATA_HOME=$runtime/data
if command -v Xvfb >/dev/null; then
  display=:$((90 + RANDOM % 9))
  Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$runtime"' EXIT
  sleep 1
  DISPLAY=$display "$build/src/app/hm_screenshots" "$out"
else
  trap 'rm -rf "$runtime"' EXIT
  QT_QPA_PLATFORM=offscreen "$build/src/app/hm_screenshots" "$out"
fi
