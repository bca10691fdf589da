#!/usr/bin/env bash
# Sets everything up, builds the program and the stand-in cartridge (not the test suite), and starts
# Quillmere with the given arguments.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/build.sh" quillmere cart_standin >&2
exec "${QUILLMERE_BUILD_DIR:-$top/build}/src/main/quillmere" "$@"
