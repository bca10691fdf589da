#!/usr/bin/env bash
# Sets everything up, builds, and starts Quillmere with the given arguments.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/build.sh" >&2
exec "${QUILLMERE_BUILD_DIR:-$top/build}/src/main/quillmere" "$@"
