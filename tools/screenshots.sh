#!/usr/bin/env bash
# Screenshots of the main window, every settings tab and the batch sheet for a visual
# check, with a light and a dark desktop palette, at scale 1 and 2: builds
# hm_screenshots, runs it on a private 1600x1000 X server (Xvfb) when one can be
# started, else on the offscreen platform, and writes the PNGs to OUTDIR/<palette>-<scale>/
# (default OUTDIR: build/screenshots).
#   tools/screenshots.sh [OUTDIR] [BUILDDIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
build=${2:-build}
cmake --build "$build" --target hm_screenshots -j 4
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime XDG_DATA_HOME=$runtime/data
platform=()
if command -v Xvfb >/dev/null; then
  display=:$((90 + RANDOM % 9))
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$runtime"' EXIT
  sleep 1
  platform=(env DISPLAY="$display" QT_QPA_PLATFORM=xcb)
else
  trap 'rm -rf "$runtime"' EXIT
  platform=(env QT_QPA_PLATFORM=offscreen)
fi
for palette in light dark; do
  for scale in 1 2; do
    dir="$out/$palette-$scale"
    mkdir -p "$dir"
    flag=()
    [ "$palette" = dark ] && flag=(--dark)
    "${platform[@]}" QT_SCALE_FACTOR=$scale "$build/src/app/hm_screenshots" "$dir" "${flag[@]}"
  done
done
