#!/usr/bin/env bash
# The AppImage's size and what starting from it costs over the plain build: both open the stand-in
# in a window under Xvfb and quit after the first presented frame (--frames 1); the wall time from
# start to exit is taken for each, alternating, several times, and the medians compared.
# Goals: the AppImage at most 20 MiB; at most 0.3 s more than the plain build through FUSE.
# Usage: bench/appimage_startup.sh [AppImage] [runs, default 7]   (default: dist/'s AppImage)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILLMERE_BUILD_DIR:-$top/build}
appimage=${1:-$(ls "$top"/dist/Quillmere-*-Linux-x64.AppImage 2>/dev/null | head -n1)}
runs=${2:-7}
[ -f "$appimage" ] || { echo "no AppImage: run scripts/package.sh first, or name one" >&2; exit 1; }
plain=$build/src/main/quillmere
standin=$build/tests/cart/standin.gba
prefs=$(mktemp -d)

fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$prefs"' EXIT
read -r number <"$fifo"; rm -f "$fifo"
export DISPLAY=:$number

seconds() {  # wall time of one start to first frame and exit
  local start end
  start=$(date +%s.%N)
  "$@" "$standin" --frames 1 --mute --pref-dir "$prefs" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN {print e - s}'
}
calc() { awk "BEGIN {print $1}"; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

"$plain" --help >/dev/null; "$appimage" --help >/dev/null  # warm the page cache for both
plain_times=(); fuse_times=(); extract_times=()
for _ in $(seq "$runs"); do
  plain_times+=("$(seconds "$plain")")
  fuse_times+=("$(seconds "$appimage")")
  extract_times+=("$(seconds "$appimage" --appimage-extract-and-run)")
done
p=$(printf '%s\n' "${plain_times[@]}" | median)
f=$(printf '%s\n' "${fuse_times[@]}" | median)
e=$(printf '%s\n' "${extract_times[@]}" | median)
size=$(stat -c %s "$appimage")
printf 'AppImage size: %d bytes (%.1f MiB; goal at most 20 MiB)\n' "$size" "$(awk -v n="$size" 'BEGIN {print n / 1048576}')"
printf 'start to first frame, median of %d: plain %.3f s, AppImage (FUSE) %.3f s, extract-and-run %.3f s\n' \
  "$runs" "$p" "$f" "$e"
printf 'AppImage over plain: FUSE +%.3f s (x%.2f; goal at most +0.3 s), extract-and-run +%.3f s (x%.2f)\n' \
  "$(calc "$f - $p")" "$(calc "$f / $p")" "$(calc "$e - $p")" "$(calc "$e / $p")"
