#!/usr/bin/env bash
# Host instructions per emulated instruction and per frame (idle, a busy game, a DMA-fed sound stream,
# a mode-7 floor), counted by callgrind (the same figure on a busy or a quiet machine). Needs a Release
# build of cpu_cost and the test cartridges:
#   cmake -S . -B build -G Ninja && cmake --build build -j2 --target cpu_cost
#   bench/cpu_cost.sh [build folder] [frames]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build}
frames=${2:-4}
carts=$build/tests/cart
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Runs cpu_cost under callgrind, counting only measured_frames (run_frame and all it calls).
count() {
  local name=$1 cart=$2 r9=$3
  valgrind --tool=callgrind --toggle-collect='*measured_frames*' --callgrind-out-file="$out/$name.out" \
    "$build/bench/cpu_cost" "$carts/$cart.gba" "$frames" "$r9" >"$out/$name.txt" 2>/dev/null
  grep -q 'same state as the stepwise loop: yes' "$out/$name.txt" || { echo "$name: state differs" >&2; exit 1; }
  host=$(awk '/^(summary|totals):/ {print $2}' "$out/$name.out" | tail -1)
  emulated=$(sed -n 's/.*emulated instructions \([0-9]*\).*/\1/p' "$out/$name.txt")
}

printf '%-24s %14s %12s %10s\n' workload "host instr." "emulated" "per instr."
for w in "thumb_rom 0" "arm_iwram 1" "arm_rom 2" "thumb_iwram 3"; do
  set -- $w
  count "$1" bench_loop "$2"
  printf '%-24s %14d %12d %10.1f\n' "bench_loop $1" "$host" "$emulated" "$(awk "BEGIN {print $host / $emulated}")"
done
count idle frames_idle 0
printf '%-24s %14d %12s %10s\n' "frames_idle (per frame)" "$((host / frames))" - -
count busy_game frames_busy_game 0
printf '%-24s %14d %12d %10s\n' "frames_busy_game (frame)" "$((host / frames))" "$((emulated / frames))" -
count sound_stream sound_stream 0
printf '%-24s %14d %12d %10s\n' "sound_stream (frame)" "$((host / frames))" "$((emulated / frames))" -
count mode7 frames_mode7 0
printf '%-24s %14d %12d %10s\n' "frames_mode7 (frame)" "$((host / frames))" "$((emulated / frames))" -
