#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/build.sh"
ctest --test-dir "${QUILLMERE_BUILD_DIR:-$top/build}" --output-on-failure -j "$(nproc)"
