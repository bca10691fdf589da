#!/usr/bin/env bash
# Sets everything up (bootstrap.sh) and builds Quillmere into ./build (Release).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/bootstrap.sh"
build_dir=${QUILLMERE_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
