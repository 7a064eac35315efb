#!/usr/bin/env bash
# Fetches the ONNX Runtime library the local models run on: the CPU build inside the
# npm package onnxruntime-node 1.30.0, taken with `npm pack` (which runs no install
# script) and checked against pinned SHA-256 digests before it is used. The library
# ends up in .deps/onnxruntime/, where the build copies it next to the application.
set -euo pipefail
cd "$(dirname "$0")/.."

version=1.30.0
tarball=onnxruntime-node-$version.tgz
tarball_sha=6e3390d6b783e7be946fad629292799da28d0b42f84856e50d2c1b0383291e75
member=package/bin/napi-v6/linux/x64/libonnxruntime.so.1
library_sha=ffb75a925ba05e47b235bb66e3e3911714a80b328a9c9425539feb204aa32a23
target=.deps/onnxruntime/libonnxruntime.so.1

matches() { [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]; }

if matches "$target" "$library_sha"; then
  exit 0
fi
if [ "$(uname -m)" != x86_64 ]; then
  echo "fetch-onnxruntime: only the x86-64 library is pinned; local models stay unavailable" >&2
  exit 0
fi

cache=${HM_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/hushmark}
mkdir -p "$cache"
if ! matches "$cache/$tarball" "$tarball_sha"; then
  rm -f "$cache/$tarball"
  (cd "$cache" && npm pack --silent "onnxruntime-node@$version" >/dev/null)
  if ! matches "$cache/$tarball" "$tarball_sha"; then
    echo "fetch-onnxruntime: $tarball does not have the pinned SHA-256" >&2
    rm -f "$cache/$tarball"
    exit 1
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$cache/$tarball" -C "$work" "$member"
if ! matches "$work/$member" "$library_sha"; then
  echo "fetch-onnxruntime: libonnxruntime.so.1 does not have the pinned SHA-256" >&2
  exit 1
fi
mkdir -p "$(dirname "$target")"
install -m 0644 "$work/$member" "$target.part"
mv -f "$target.part" "$target"
