#!/usr/bin/env bash
# Builds an optimised Hushmark and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHM_TESTS=OFF
cmake --build build/release -j "$(nproc)"

exec build/release/bin/hushmark "$@"
