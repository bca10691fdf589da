#!/usr/bin/env bash
# Sets everything up, builds, and runs the benchmarks: the stand-in game's headless frame rate, the
# Google Benchmark programs (wall clock) and, when valgrind is installed, the instruction counts.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILLMERE_BUILD_DIR:-$top/build}
bash "$top/scripts/build.sh" >/dev/null

echo "== headless frame rate: the stand-in game walking through its meadow, 3600 frames"
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT
"$build/src/main/quillmere" --headless --game "$build/tests/cart/standin.gba" --pref-dir "$prefs" \
  --frames 3600 --input 30:8,32:0,40:10,300:0,400:20,600:0 | grep '^ran '

for b in core_bench frame_bench picture_bench sound_bench snapshot_bench rewind_bench present_bench; do
  [ -x "$build/bench/$b" ] || continue
  echo "== $b"
  "$build/bench/$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null
done

if command -v valgrind >/dev/null; then
  echo "== host instructions (callgrind)"
  bash "$top/bench/cpu_cost.sh" "$build"
fi
