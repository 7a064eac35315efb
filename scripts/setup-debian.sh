#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the
# fuzzers need. Only what is missing is installed, so a second run needs neither
# the network nor root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libicu-dev zlib1g-dev libexpat1-dev nlohmann-json3-dev libssl-dev libcld2-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins libgl-dev
  libpoppler-qt6-dev libpoppler-private-dev poppler-utils
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-deu
  libheif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  python3-onnx python3-numpy
)
# npm fetches the ONNX Runtime library below; Node's own packages may already bring it.
command -v npm >/dev/null || packages+=(npm)

# A name counts as present when the package itself is installed or, for a virtual
# name, when an installed package provides it.
installed=$(dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Provides}\n' 2>/dev/null | awk -F'|' '
  $1 ~ /^ii/ { print $2; n = split($3, provided, ","); for (i = 1; i <= n; i++) { sub(/^ */, "", provided[i]); sub(/[ (].*/, "", provided[i]); if (provided[i] != "") print provided[i] } }')

missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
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
