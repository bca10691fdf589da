#!/usr/bin/env bash
# Sets everything up (bootstrap.sh) and builds Quillmere into ./build (Release).
# Arguments name the targets to build (default: all). QUILLMERE_VERSION=1.2.3 builds that version
# number into the program (for test releases); unset, the project's own version. QUILLMERE_UPDATE_KEY
# and QUILLMERE_UPDATE_NEXT_KEY build in the public keys the updater trusts; unset, none (a
# development build, which checks no signature on updates).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/bootstrap.sh"
build_dir=${QUILLMERE_BUILD_DIR:-$top/build}
# ccache keeps compiled objects outside the checkout, so a fresh clone of the same sources (CI, a
# second worktree) compiles only what changed. Paths are taken relative to the checkout for that.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_VERSION="${QUILLMERE_VERSION:-}" \
      -DQUILLMERE_UPDATE_KEY="${QUILLMERE_UPDATE_KEY:-}" -DQUILLMERE_UPDATE_NEXT_KEY="${QUILLMERE_UPDATE_NEXT_KEY:-}" \
      "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
