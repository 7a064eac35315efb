#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the
# fuzzers need. Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libicu-dev zlib1g-dev libexpat1-dev nlohmann-json3-dev libssl-dev libcld2-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins libgl-dev
  libpoppler-qt6-dev poppler-utils
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-deu
  libheif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  python3-onnx python3-numpy
)
# npm fetches the ONNX Runtime library below; Node's own packages may already bring it.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The ONNX Runtime library the local models run on (pinned, checked by SHA-256).
"$(dirname "$0")/fetch-onnxruntime.sh"
