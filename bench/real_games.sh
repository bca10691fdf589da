#!/usr/bin/env bash
# The four real homebrew games of ../shared/realgames played headless with its input script, each from
# a copy given the supported header and size (bench/prepare_real_games.py; the copies live in a
# temporary folder, never in the repository). Per game:
#   - host instructions per emulated frame under callgrind, (I(1200) - I(600)) / 600, where I(N) is the
#     whole run of --headless --frames N with the script;
#   - start-up instructions, I(0): reading and checking the 16 MiB image, the machine, no frame;
#   - the headless frame rate of 1200 frames (the program's own figure, median of three runs);
#   - start to first frame: wall time of a whole run of one frame (median of five runs).
#
#   bench/real_games.sh [build folder] [games folder]
# Skips, with a message, when the games folder is absent. QUILLMERE_BENCH_JOBS callgrind runs at once
# (default 8).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-${QUILLMERE_BUILD_DIR:-$top/build}}
games=${2:-$top/../shared/realgames}
jobs=${QUILLMERE_BENCH_JOBS:-8}
program=$build/src/main/quillmere

if [ ! -d "$games" ] || [ ! -f "$games/play-input.txt" ]; then
  echo "real games: skipped, $games (with play-input.txt) not found"
  exit 0
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mapfile -t copies < <(python3 "$top/bench/prepare_real_games.py" "$games" "$out/games")
script=$(cat "$games/play-input.txt")

# One headless run of `frames` frames of game `copy`, with its own settings folder.
play() {
  local copy=$1 frames=$2
  "$program" "$copy" --headless --mute --frames "$frames" --pref-dir "$out/prefs-$(basename "$copy")-$frames-$$" \
    --input "$script"
}

# Instructions of a whole run under callgrind, written to $out/<game>-<frames>.count.
count_run() {
  local copy=$1 frames=$2 name
  name=$(basename "$copy" .gba)
  valgrind --tool=callgrind --callgrind-out-file="$out/$name-$frames.cg" \
    "$program" "$copy" --headless --mute --frames "$frames" --pref-dir "$out/prefs-$name-$frames" \
    --input "$script" >/dev/null 2>&1
  awk '/^(summary|totals):/ {print $2}' "$out/$name-$frames.cg" | tail -1 >"$out/$name-$frames.count"
}
export -f count_run
export program out script

for copy in "${copies[@]}"; do
  for frames in 0 600 1200; do echo "$copy $frames"; done
done | xargs -P "$jobs" -L 1 bash -c 'count_run "$0" "$1"'

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

printf '%-24s %14s %14s %10s %14s\n' game "instr./frame" "start instr." "fps" "first frame s"
for copy in "${copies[@]}"; do
  name=$(basename "$copy" .gba)
  i0=$(cat "$out/$name-0.count")
  i600=$(cat "$out/$name-600.count")
  i1200=$(cat "$out/$name-1200.count")
  fps=$(for _ in 1 2 3; do play "$copy" 1200 | sed -n 's/.*(\([0-9.]*\) fps).*/\1/p'; done | median)
  first=$(for _ in 1 2 3 4 5; do
    start=$(date +%s.%N)
    play "$copy" 1 >/dev/null
    echo "$(date +%s.%N) - $start" | bc
  done | median)
  printf '%-24s %14d %14d %10s %14.3f\n' "$name" "$(((i1200 - i600) / 600))" "$i0" "$fps" "$first"
done
