#!/usr/bin/env bash
# CPU time per second of play of the windowed program, against a bare SDL program that only uploads and
# draws a 240 x 160 texture at the game's rate. Both run under their own Xvfb at the default window size
# of a 1280 x 800 screen (720 x 480). For both, start-up and shutdown (ROM check, window, renderer, first
# frame) are measured by a run of one frame and taken off, so the figures are the cost of playing. The
# game runs twice, with run-ahead off and with two frames of run-ahead.
#
#   bench/window_cpu.sh [build folder] [seconds of play, default 10]
# QUILLMERE_XVFB_SERVER=N runs the X servers as display :N instead of the first free one.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-${QUILLMERE_BUILD_DIR:-$top/build}}
seconds=${2:-10}
frames=$(python3 -c "print(round($seconds * 59.7275))")
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT

# Runs a command under xvfb-run and prints the user and system CPU seconds of the program alone.
cpu_of() {
  local server=(-a)
  [ -n "${QUILLMERE_XVFB_SERVER:-}" ] && server=(-n "$QUILLMERE_XVFB_SERVER")
  xvfb-run "${server[@]}" -s "-screen 0 1280x800x24" python3 - "$@" <<'PY'
import os, resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{usage.ru_utime:.3f} {usage.ru_stime:.3f}")
PY
}

game=("$build/src/main/quillmere" "$build/tests/cart/standin.gba" --pref-dir "$prefs" --mute
      --input 30:8,32:0,40:10,300:0,400:20,600:0)
read -r start_user start_sys < <(cpu_of "${game[@]}" --frames 1)
read -r play_user play_sys < <(cpu_of "${game[@]}" --frames "$frames" --run-ahead 0)
read -r ahead_user ahead_sys < <(cpu_of "${game[@]}" --frames "$frames" --run-ahead 2)
read -r bare_start_user bare_start_sys < <(cpu_of "$build/bench/bare_window" 720 480 1)
read -r bare_user bare_sys < <(cpu_of "$build/bench/bare_window" 720 480 "$frames")

python3 - "$seconds" "$start_user" "$start_sys" "$play_user" "$play_sys" \
  "$bare_start_user" "$bare_start_sys" "$bare_user" "$bare_sys" "$ahead_user" "$ahead_sys" <<'PY'
import sys
s, su, ss, pu, ps, bsu, bss, bu, bs, au, as_ = map(float, sys.argv[1:])
game = (pu + ps - su - ss) / s
ahead = (au + as_ - su - ss) / s
bare = (bu + bs - bsu - bss) / s
print(f"start-up:              quillmere {su + ss:.3f} s CPU, bare program {bsu + bss:.3f} s CPU")
print(f"quillmere, playing:    {game:.4f} s CPU per second of play (user {(pu - su) / s:.4f}, system {(ps - ss) / s:.4f})")
print(f"bare SDL texture draw: {bare:.4f} s CPU per second (user {(bu - bsu) / s:.4f}, system {(bs - bss) / s:.4f})")
print(f"added by quillmere:    {game - bare:.4f} s CPU per second of play")
print(f"with run-ahead 2:      {ahead:.4f} s CPU per second of play ({ahead - bare:+.4f} against the bare program, "
      f"{ahead / game:.2f}x run-ahead off)")
PY
