#!/usr/bin/env bash
# Where the window's CPU goes while the picture scrolls: callgrind on the stand-in game in a window under Xvfb
# (the hero walking right, then left, then right), and on bench/bare_window. Each program runs twice, for 60 + N
# frames and for 60 frames; the second run's per-function counts are taken off the first, so start-up and
# shutdown drop out and N frames of play remain. The game runs with timer pacing: valgrind makes it far slower
# than 60 frames a second, and with vsync pacing it would run two frames a pass and draw only one of them.
#
#   bench/window_profile.sh [build folder] [frames, default 600] [entries shown, default 25]
# One-off work of the longer run (the automatic save state written at its exit, a library loaded late) is
# spread over the frames, so use a few hundred. It takes about 15 minutes for 600 frames on two cores. Host instructions, not time: valgrind counts a
# `rep movsb` copy (glibc's large memcpy) as one instruction per byte, so big copies look dearer than they are.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-${QUILLMERE_BUILD_DIR:-$top/build}}
frames=${2:-600}
shown=${3:-25}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# callgrind <name> <program> <args...>: one whole run under its own X server.
callgrind() {
  local name=$1
  shift
  QUILLMERE_PACING=timer xvfb-run -a -s "-screen 0 1280x800x24" \
    valgrind --tool=callgrind --callgrind-out-file="$out/$name.out" "$@" >/dev/null 2>&1
}

for n in $((frames + 60)) 60; do
  prefs=$(mktemp -d -p "$out")
  callgrind "game$n" "$build/src/main/quillmere" "$build/tests/cart/standin.gba" --pref-dir "$prefs" --mute \
    --input 30:8,32:0,40:10,300:20,560:10 --frames "$n"
  callgrind "bare$n" "$build/bench/bare_window" 720 480 "$n"
done

python3 - "$out" "$frames" "$shown" <<'PY'
import re, subprocess, sys
out, frames, shown = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

def short_name(name):
    # Drops the argument list (the last bracketed group of a C++ name), keeps templates and clones apart.
    # Callgrind marks a recursive call's levels with '2, '3 and so on.
    name, level = re.match(r"(.*?)('\d+)?$", re.sub(r" \[clone [^]]*\]", "", name)).groups()
    name = name.removesuffix(" const")
    depth = 0
    for i in range(len(name) - 1, -1, -1) if name.endswith(")") else ():
        depth += {")": 1, "(": -1}.get(name[i], 0)
        if depth == 0:
            name = name[:i] or name
            break
    return name + (level or "")

def counts(path, inclusive):
    args = ["callgrind_annotate", "--threshold=100"] + (["--inclusive=yes"] if inclusive else []) + [path]
    table = {}
    for line in subprocess.run(args, capture_output=True, text=True, check=True).stdout.splitlines():
        m = re.match(r"\s*([\d,]+) \([ \d.]+%\)\s+(?:\S*?:)?(.+?) \[(.*)\]$", line)
        if not m or "PROGRAM TOTALS" in line:
            continue
        name = short_name(m.group(2))
        if inclusive and name.startswith("0x"):
            continue  # unnamed code (the renderer's threads): its own share is in the self list
        key = f"{name[:110]} [{m.group(3).rsplit('/', 1)[-1]}]"
        table[key] = table.get(key, 0) + int(m.group(1).replace(",", ""))
    return table

def total(path):
    return next(int(l.split()[1]) for l in open(path) if l.startswith("totals:"))

for program in ("game", "bare"):
    long_, short = f"{out}/{program}{frames + 60}.out", f"{out}/{program}60.out"
    played = total(long_) - total(short)
    print(f"{program}: {played / frames / 1e6:.2f} M host instructions per frame of play")
    for inclusive in (False, True):
        a, b = counts(long_, inclusive), counts(short, inclusive)
        rows = sorted(((a.get(k, 0) - b.get(k, 0), k) for k in a.keys() | b.keys()), reverse=True)
        print(f"  {'inclusive' if inclusive else 'self'} (M per frame, share of the program's total):")
        for value, key in rows[:shown]:
            print(f"    {value / frames / 1e6:7.3f} {100 * value / played:5.1f}%  {key}")
PY
