#!/usr/bin/env bash
# Feeds the built program hostile files and a misbehaving release server, each case in a process of
# its own against a fresh copy of a player's data folder, and counts per path the inputs tried, the
# hangs, the crashes, runaway memory and the player's data lost. bench/README.md says more.
#
#   bench/hostile_inputs.sh [--quick] [build folder]
#
# --quick leaves out the five slow server cases (each waits one to two minutes for the program's own
# time limits). Exits 1 when any case hung, crashed, ran away with memory, lost data or printed raw
# server text; 2 when the set-up failed.
set -uo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quick=0
if [[ ${1:-} == --quick ]]; then quick=1; shift; fi
build=$(cd "${1:-$top/build}" && pwd)
program=$build/src/main/quillmere
probe=$build/bench/state_import_probe
cart=$build/tests/cart/standin.gba
helper=$top/bench/hostile_helper.py
python=${PYTHON:-/usr/bin/python3}
jobs_max=${HOSTILE_JOBS:-3}  # cases run side by side; the window spends much of its start waiting
log=${HOSTILE_LOG:-/tmp/quillmere-hostile.log}
for needed in "$program" "$probe" "$cart"; do
  if [[ ! -e $needed ]]; then
    echo "missing $needed: bash scripts/build.sh quillmere cart_standin state_import_probe" >&2
    exit 2
  fi
done

quick_timeout=60   # seconds a file case may take; they take well under two
slow_timeout=200   # a server case may take; the program's own limit for a reply is 120 s

work=$(mktemp -d /tmp/quillmere-hostile.XXXXXX)
chmod 755 "$work"
server_pid=
cleanup() {
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null; done
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  chmod -R u+rwX "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Nothing reaches the real home, a display, a sound server or the network.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_CACHE_HOME=$work/home/.cache SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy
export QUILLMERE_RA_HOST=http://127.0.0.1:9
unset QUILLMERE_UPDATE_URL APPIMAGE APPDIR DISPLAY WAYLAND_DISPLAY
ulimit -c 0
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
trash=$XDG_DATA_HOME/Trash
# "Permission denied" needs a user that permissions hold for: as root the program runs as nobody,
# with copies of the libraries it loads from places nobody cannot read (the dependency cache).
as_other_user=()
if ((EUID == 0)); then
  mkdir -p "$work/lib"
  ldd "$program" "$probe" | awk '$3 ~ /^\// && $3 !~ /^\/(usr\/)?lib/ { print $3 }' | sort -u | xargs -r cp -t "$work/lib"
  as_other_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env LD_LIBRARY_PATH="$work/lib")
fi
: > "$log"

# ---------------------------------------------------------------------------------------------------
# The player: the stand-in game, a real battery save, three state slots and their own settings.
rom=$work/standin.gba
cp "$cart" "$rom"
sha1=$(sha1sum "$rom" | cut -c1-40)
base=$work/player
"$program" "$rom" --headless --frames 200 --input 30:8,32:0,40:10,100:0,110:4,112:0 --pref-dir "$base" >>"$log" 2>&1
"$program" "$rom" --frames 40 --mute --state-script 20:s1,25:s2,30:s3 --pref-dir "$base" >>"$log" 2>&1
printf '# Quillmere settings\r\nrom.path = %s\r\nrom.sha1 = %s\r\naudio.volume = 70\r\ndisplay.overlay = Grid\r\ndisplay.scale = Fit\r\nstates.current_slot = 2\r\n' \
  "$rom" "$sha1" >"$base/settings.ini"
save=$base/saves/$sha1.sav
slots=$base/states/$sha1
state=$work/state.qmst
if [[ $(stat -c %s "$save" 2>/dev/null) != 8192 || ! -f $slots/slot-3.qmst ]]; then
  echo "set-up failed: no battery save or state slots were made (see $log)" >&2
  exit 2
fi
cp "$slots/slot-1.qmst" "$state"
settings_text=$(cat "$base/settings.ini")
settings_text=${settings_text%$'\r'}  # without its last line end
# Random bytes, the same on every run.
noise=$work/noise
"$python" -c 'import random,sys; sys.stdout.buffer.write(random.Random(29).randbytes(40 << 20))' >"$noise"

# The loss check must see a loss: a copy of the folder that loses its battery save and has a setting
# changed.
cp -a "$base" "$work/check"
if [[ $("$python" "$helper" case 60 "$work" --keep "$work/check" -- sh -c "rm '$work/check/saves/$sha1.sav' &&
      sed -i 's/audio.volume = 70/audio.volume = 71/' '$work/check/settings.ini'" | wc -l) != 3 ]]; then
  echo "set-up failed: the loss check does not see a deleted save and a changed setting" >&2
  exit 2
fi
rm -rf "$work/check"

# ---------------------------------------------------------------------------------------------------
# One run: a fresh copy of the player's folder ($data) with the hostile input made by a snippet, the
# command, and what became of the player's files.
results=$work/results
: > "$results"
as_nobody=0

# fresh: $case, a folder of this input's own, with the player's data in $case/data; snippets put the
# input in $f.
fresh() {
  case=$work/case-$case_no
  chmod -R u+rwX "$case" 2>/dev/null
  rm -rf "$case"
  mkdir -p "$case"
  cp -a "$base" "$case/data"
  data=$case/data
  as_nobody=0
}

# Makes $f one of the file kinds every path meets; false for another kind.
make_kind() {
  rm -rf "$f"
  case $1 in
    empty) : >"$f" ;;
    fifo) mkfifo "$f" ;;
    directory) mkdir "$f" ;;
    link-dev-zero) ln -s /dev/zero "$f" ;;
    link-dev-urandom) ln -s /dev/urandom "$f" ;;
    dangling-link) ln -s "$case/nowhere" "$f" ;;
    link-loop) ln -s "$f.other" "$f" && ln -s "$f" "$f.other" ;;
    sparse-3gib) truncate -s 3G "$f" ;;
    no-permission) head -c 8192 "$noise" >"$f" && chmod 000 "$f" && as_nobody=1 ;;
    *) return 1 ;;
  esac
}
common_kinds=(empty fifo directory link-dev-zero link-dev-urandom dangling-link link-loop sparse-3gib no-permission)

# run PATH INPUT MODE TIMEOUT [--set KEY...] -- COMMAND...: runs it and records one line.
run() {
  local path=$1 input=$2 mode=$3 limit=$4
  shift 4
  local sets=()  # --set KEY for each setting the mode itself writes
  if [[ $1 == --set ]]; then
    shift
    while [[ $1 != -- ]]; do sets+=(--set "$1"); shift; done
  fi
  shift
  local prefix=()
  if ((as_nobody && ${#as_other_user[@]})); then
    chown -R 65534:65534 "$case"
    prefix=("${as_other_user[@]}")
  fi
  local answer
  answer=$("$python" "$helper" case "$limit" "$case" --keep "$data" --keep "$trash" "${sets[@]}" -- "${prefix[@]}" "$@")
  record "$path" "$input" "$mode" "$(head -n1 <<<"$answer")" "$(tail -n+2 <<<"$answer")" 0
}

# record PATH INPUT MODE "STATUS EXIT SECONDS PEAK" LOST RAW: one line of results and of the log.
record() {
  local path=$1 input=$2 mode=$3 lost=$5 raw=$6
  local status code seconds peak
  read -r status code seconds peak <<<"$4"
  local lost_count=0
  [[ -n $lost ]] && lost_count=$(wc -l <<<"$lost")
  local said
  said=$(cat "$case/err" "$case/out" 2>/dev/null | head -c 4000 | tr -d '\000' |
    grep -m1 -aiE 'quillmere:|warning|error|could|not |refus|fail|update|imported|ready' | cut -c1-150)
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$path" "$input" "$mode" "$status" "$code" "$seconds" "$peak" \
    "$lost_count" "$raw" >>"$results"
  local entry
  entry=$(printf '%-14s %-26s %-9s %-6s exit %-4s %6ss %7s KiB  %s' "$path" "$input" "$mode" "$status" "$code" \
    "$seconds" "$peak" "$said")
  [[ -n $lost ]] && entry+=$'\n'$(sed 's/^/    DATA LOST: /' <<<"$lost")
  printf '%s\n' "$entry" >>"$log"
  local mark="$mode:$status/$code"
  [[ $lost_count != 0 ]] && mark+="/LOST"
  [[ $raw != 0 ]] && mark+="/RAW"
  line_marks+=("$mark")
  if [[ $status != ok || $lost_count != 0 || $raw != 0 ]]; then
    echo "  FOUND: $path / $input / $mode: $status (exit $code) $lost" >&2
  fi
}

line_marks=()
show() {  # one screen line per input, what each mode did (status/exit code); its folder goes
  printf '%-14s %-26s %s\n' "$1" "$2" "${line_marks[*]}"
  line_marks=()
  rm -rf "$case"
}

# spawn FUNCTION ARGS...: runs one input's cases beside the others, at most $jobs_max at a time.
case_no=0
file_jobs=()
spawn() {
  while :; do
    local alive=() pid
    for pid in "${file_jobs[@]}"; do kill -0 "$pid" 2>/dev/null && alive+=("$pid"); done
    file_jobs=("${alive[@]}")
    ((${#file_jobs[@]} < jobs_max)) && break
    wait -n
  done
  ((case_no++))
  "$@" &
  file_jobs+=($!)
}

window=("$program" --mute --frames 20)

# ---------------------------------------------------------------------------------------------------
# The update check and download against a local server with faults (--update-now, from a copy of the
# program that it may replace). Data lost here: the program copy is neither the old program nor the
# release's verified download afterwards. Raw text: a control character or a line past 1000
# characters in what the program printed.
served=$(type -P true)  # the "new version": a real Linux program
port_file=$work/server.port
"$python" "$top/bench/hostile_server.py" "$served" >"$port_file" 2>>"$log" &
server_pid=$!
for _ in $(seq 200); do
  grep -q '^PORT' "$port_file" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
port=$(sed -n 's/^PORT //p' "$port_file")
if [[ -z $port ]]; then
  echo "set-up failed: the release server did not start (see $log)" >&2
  exit 2
fi
old_print=$(sha1sum <"$program" | cut -c1-40)
new_print=$(sha1sum <"$served" | cut -c1-40)

update_case() {
  local fault=$1 limit=$2
  fresh
  mkdir "$case/app"
  cp "$program" "$case/app/quillmere"
  local verdict
  verdict=$(QUILLMERE_UPDATE_URL=http://127.0.0.1:$port/$fault/latest "$python" "$helper" run "$limit" "$case/out" \
    "$case/err" -- "$case/app/quillmere" --update-now)
  local now lost=
  now=$(sha1sum <"$case/app/quillmere" 2>/dev/null | cut -c1-40)
  [[ $now == "$old_print" || $now == "$new_print" ]] || lost="$case/app/quillmere: neither the old program nor the release"
  [[ $fault == good && $now != "$new_print" ]] && lost="control case: the release was not installed"
  record update "$fault" update-now "$verdict" "$lost" "$("$python" "$helper" rawtext "$case/out" "$case/err")"
}

slow_faults=(trickle-reply stall-reply silent trickle-sums stall-download)
quick_faults=(good up-to-date status-403 status-404 status-429 status-503 status-418 not-json empty-body
  truncated-json deep-json nul-bytes bad-utf8 top-level-array wrong-types huge-numbers negative-size
  bad-version escape-message escape-fields long-tag long-name long-body many-assets file-url ftp-url no-sums
  bad-digest huge-size huge-reply endless-reply endless-chunked gzip-bomb length-short length-long
  redirect-loop redirect-closed-port redirect-file huge-sums endless-sums junk-sums unlisted-sums bad-hex-sums
  escape-sums sums-404 tampered not-a-program oversize truncated endless-download endless-download-length
  gzip-download download-404 download-500)
update_and_show() { update_case "$1" "$2"; show update "$1"; }
# The slow ones wait on the program's own time limits, so they start first and run beside the rest.
if ((quick == 0)); then
  echo "Update: ${#slow_faults[@]} slow server cases start now and run beside the others (up to $slow_timeout s)"
  for fault in "${slow_faults[@]}"; do
    ((case_no++))
    update_and_show "$fault" $slow_timeout &
  done
fi

# ---------------------------------------------------------------------------------------------------
# ROM files: the headless run, --prepare (which stores the choice) and the window's ROM choice.
rom_case() {
  local input=$1 snippet=$2
  local name=input.gba
  [[ $input == line-break-in-name ]] && name=$'in\nput.gba'
  for mode in headless prepare window; do
    fresh
    f=$case/$name
    make_kind "$input" || eval "$snippet"
    case $mode in
      headless) run rom "$input" $mode $quick_timeout -- "$program" "$f" --headless --frames 20 --pref-dir "$data" ;;
      prepare) run rom "$input" $mode $quick_timeout --set rom.path rom.sha1 -- "$program" --prepare --game "$f" --pref-dir "$data" ;;
      window) run rom "$input" $mode $quick_timeout --set rom.path rom.sha1 -- "${window[@]}" --select-rom "$f" --pref-dir "$data" ;;
    esac
  done
  show rom "$input"
}

echo "ROM files"
for kind in "${common_kinds[@]}" missing; do spawn rom_case "$kind" ':'; done
spawn rom_case header-only 'head -c 192 "$rom" >"$f"'
spawn rom_case first-kib 'head -c 1024 "$rom" >"$f"'
spawn rom_case first-half 'head -c 8M "$rom" >"$f"'
spawn rom_case one-byte-short 'head -c -1 "$rom" >"$f"'
spawn rom_case trailing-noise 'cat "$rom" >"$f"; head -c 1024 "$noise" >>"$f"'
spawn rom_case twice-the-rom 'cat "$rom" "$rom" >"$f"'
spawn rom_case past-the-limit 'cat "$rom" "$rom" >"$f"; head -c 513 "$noise" >>"$f"'
spawn rom_case copier-header 'head -c 512 "$noise" >"$f"; cat "$rom" >>"$f"'
spawn rom_case noise-16mib 'head -c 16M "$noise" >"$f"'
spawn rom_case zeros-16mib 'truncate -s 16M "$f"'
spawn rom_case logo-zeroed 'cp "$rom" "$f"; printf "%156s" "" | tr " " "\0" | dd of="$f" bs=1 seek=4 conv=notrunc status=none'
spawn rom_case header-checksum-wrong 'cp "$rom" "$f"; printf "\x00" | dd of="$f" bs=1 seek=189 conv=notrunc status=none'
spawn rom_case other-game-code 'cp "$rom" "$f"; printf "ZZZZ" | dd of="$f" bs=1 seek=172 conv=notrunc status=none'
spawn rom_case gzipped 'gzip -c "$rom" >"$f"'
spawn rom_case zipped 'zip -qj "$case/rom.zip" "$rom"; mv "$case/rom.zip" "$f"'
spawn rom_case line-break-in-name 'cp "$rom" "$f"'

# ---------------------------------------------------------------------------------------------------
# Battery import (--import-save): refused files leave the save alone; an accepted one backs it up.
import_case() {
  local input=$1 snippet=$2
  fresh
  f=$case/input.sav
  make_kind "$input" || eval "$snippet"
  run battery-import "$input" import $quick_timeout -- "$program" --import-save "$f" --game "$rom" --pref-dir "$data"
  show battery-import "$input"
}

echo "Battery import"
for kind in "${common_kinds[@]}" missing; do spawn import_case "$kind" ':'; done
spawn import_case one-byte 'head -c 1 "$noise" >"$f"'
spawn import_case eeprom-512 'head -c 512 "$noise" >"$f"'
spawn import_case one-byte-short 'head -c 8191 "$save" >"$f"'
spawn import_case noise-8kib 'head -c 8192 "$noise" >"$f"'
spawn import_case blank-8kib 'head -c 8192 /dev/zero | tr "\0" "\377" >"$f"'
spawn import_case zeros-8kib 'head -c 8192 /dev/zero >"$f"'
spawn import_case clock-footer 'cat "$save" >"$f"; head -c 16 "$noise" >>"$f"'
spawn import_case sram-32kib 'head -c 32768 "$noise" >"$f"'
spawn import_case flash-64kib 'head -c 65536 "$noise" >"$f"'
spawn import_case flash-128kib 'head -c 131072 "$noise" >"$f"'
spawn import_case one-mib 'head -c 1M "$noise" >"$f"'
spawn import_case sparse-1gib 'truncate -s 1G "$f"'
spawn import_case text 'printf "this is not a save\n%.0s" {1..500} >"$f"'
spawn import_case gzipped 'gzip -c "$save" >"$f"'
spawn import_case the-rom 'cp "$rom" "$f"'
spawn import_case a-save-state 'cp "$state" "$f"'

# ---------------------------------------------------------------------------------------------------
# The battery file in the data folder as the game starts: in the window and headless.
battery_case() {
  local input=$1 snippet=$2
  for mode in headless window; do
    fresh
    f=$data/saves/$sha1.sav
    make_kind "$input" || eval "$snippet"
    case $mode in
      headless) run battery-file "$input" $mode $quick_timeout -- "$program" "$rom" --headless --frames 20 --pref-dir "$data" ;;
      window) run battery-file "$input" $mode $quick_timeout -- "${window[@]}" "$rom" --pref-dir "$data" ;;
    esac
  done
  show battery-file "$input"
}

echo "Battery file at start"
for kind in "${common_kinds[@]}"; do spawn battery_case "$kind" ':'; done
spawn battery_case one-byte 'head -c 1 "$noise" >"$f"'
spawn battery_case noise-8kib 'head -c 8192 "$noise" >"$f"'
spawn battery_case one-mib 'head -c 1M "$noise" >"$f"'

# ---------------------------------------------------------------------------------------------------
# BIOS files: --bios headless (refused: the run stops) and in the window (refused: plays on).
bios_case() {
  local input=$1 snippet=$2
  for mode in headless window; do
    fresh
    f=$case/bios.bin
    make_kind "$input" || eval "$snippet"
    case $mode in
      headless) run bios "$input" $mode $quick_timeout -- "$program" "$rom" --headless --frames 20 --bios "$f" --pref-dir "$data" ;;
      window) run bios "$input" $mode $quick_timeout -- "${window[@]}" "$rom" --bios "$f" --pref-dir "$data" ;;
    esac
  done
  show bios "$input"
}

echo "BIOS files"
for kind in "${common_kinds[@]}" missing; do spawn bios_case "$kind" ':'; done
spawn bios_case noise-16kib 'head -c 16384 "$noise" >"$f"'
spawn bios_case zeros-16kib 'head -c 16384 /dev/zero >"$f"'
spawn bios_case one-byte-long 'head -c 16385 "$noise" >"$f"'
spawn bios_case half 'head -c 8192 "$noise" >"$f"'
spawn bios_case the-rom 'cp "$rom" "$f"'

# ---------------------------------------------------------------------------------------------------
# Settings files: the window (--play takes the ROM from the settings), headless and --prepare (which
# writes the file: every setting the player had must still be there, or the old file kept aside).
settings_case() {
  local input=$1 snippet=$2
  for mode in window headless prepare; do
    fresh
    f=$data/settings.ini
    make_kind "$input" || eval "$snippet"
    case $mode in
      window) run settings "$input" $mode $quick_timeout -- "${window[@]}" --play --pref-dir "$data" ;;
      headless) run settings "$input" $mode $quick_timeout -- "$program" --headless --frames 20 --pref-dir "$data" ;;
      prepare) run settings "$input" $mode $quick_timeout --set rom.path rom.sha1 -- "$program" --prepare --game "$rom" --pref-dir "$data" ;;
    esac
  done
  show settings "$input"
}
settings_with() { printf '%s\r\n' "$settings_text" >"$f"; printf "$@" >>"$f"; }  # the player's, plus a line

echo "Settings files"
for kind in "${common_kinds[@]}"; do spawn settings_case "$kind" ':'; done
spawn settings_case lf-only 'tr -d "\r" <"$base/settings.ini" >"$f"'
spawn settings_case cr-only 'tr -d "\n" <"$base/settings.ini" >"$f"'
spawn settings_case cr-lf-mixed 'printf "# Quillmere settings\r\nrom.path = %s\rrom.sha1 = %s\n\raudio.volume = 70\n\r\ndisplay.overlay = Grid\r\r\ndisplay.scale = Fit" "$rom" "$sha1" >"$f"'
spawn settings_case byte-order-mark 'printf "\xef\xbb\xbf" >"$f"; cat "$base/settings.ini" >>"$f"'
spawn settings_case nul-bytes 'settings_with "ra.user = a\0b\r\n\0\0\0\r\n"'
spawn settings_case binary-junk 'head -c 4096 "$noise" >"$f"'
spawn settings_case junk-after-settings 'cat "$base/settings.ini" >"$f"; head -c 4096 "$noise" >>"$f"'
spawn settings_case invalid-utf8 'settings_with "ra.user = \xff\xfe\xc3(\r\n\xc0\xaf = x\r\n"'
spawn settings_case overlong-line 'settings_with "#%0524288d\r\n" 0'
spawn settings_case overlong-rom-path 'settings_with "rom.path = /%0100000d\r\n" 0'
spawn settings_case over-the-limit 'for i in {1..40000}; do printf "key.%05d = %s\r\n" "$i" "some value"; done >"$f"'
spawn settings_case many-keys 'settings_with "%s" "$(for i in {1..30000}; do printf "k%d=v\r\n" "$i"; done)"'
spawn settings_case no-line-end 'printf "%s" "$settings_text" >"$f"'
spawn settings_case odd-lines 'settings_with "=\r\n==\r\n = x\r\naudio.volume\r\n;audio.volume = 1\r\nkey with spaces = a = b\r\n"'
spawn settings_case repeated-keys 'settings_with "audio.volume = 5\r\naudio.volume = 200\r\naudio.volume = x\r\n"'
spawn settings_case numbers-out-of-range 'settings_with "display.scale = 99999999999999999999\r\naudio.volume = -2147483649\r\nstates.current_slot = 99999999999\r\ninput.deadzone = -5\r\nspeed.fast_forward = 0x10\r\ndisplay.run_ahead = 1e9\r\n"'
spawn settings_case garbage-values 'settings_with "display.overlay = \xff\r\ndisplay.ui_size = 9999%%\r\ninput.a = Keyboard:\xff\xff\r\ninput.hotkey.quick_save = ::::\r\ninput.turbo.buttons = -1\r\nupdates.skip = v\x1b[31m\r\n"'
spawn settings_case rom-path-fifo 'mkfifo "$case/rom.fifo"; settings_with "rom.path = %s\r\n" "$case/rom.fifo"'
spawn settings_case rom-path-dev-zero 'settings_with "rom.path = /dev/zero\r\n"'
spawn settings_case rom-path-directory 'settings_with "rom.path = %s\r\n" "$case"'
spawn settings_case rom-path-sparse-3gib 'truncate -s 3G "$case/big.gba"; settings_with "rom.path = %s\r\n" "$case/big.gba"'
spawn settings_case bios-path-fifo 'mkfifo "$case/bios.fifo"; settings_with "bios.path = %s\r\n" "$case/bios.fifo"'
spawn settings_case bios-path-dev-zero 'settings_with "bios.path = /dev/zero\r\n"'
spawn settings_case autoload-damaged-slot 'settings_with "states.autoload = true\r\n"; head -c 9000 "$noise" >"$data/states/$sha1/slot-3.qmst"'

# ---------------------------------------------------------------------------------------------------
# Damaged slot files: the window lists the slots, loads slot 3 and saves into slot 4 (20 frames, so
# no automatic state is written on exit). A legacy automatic state moves the slots up by one, and the
# current slot with them.
slot_case() {
  local input=$1 snippet=$2
  fresh
  f=$data/states/$sha1/slot-3.qmst
  make_kind "$input" || eval "$snippet"
  run slots "$input" window $quick_timeout --set states.current_slot -- "${window[@]}" "$rom" --state-script 5:l3,8:s4 \
    --pref-dir "$data"
  show slots "$input"
}
state_damages=(other-rom other-version label-length thumbnail-size snapshot-size snapshot-method
  snapshot-stored-mismatch snapshot-zlib-flips snapshot-bomb snapshot-short snapshot-long snapshot-zeros
  snapshot-ones snapshot-random snapshot-flips-1 snapshot-flips-16 snapshot-flips-256 snapshot-flips-4096
  truncated-header truncated-thumbnail truncated-snapshot random)

echo "Damaged slot files"
for kind in "${common_kinds[@]}"; do spawn slot_case "$kind" ':'; done
for kind in "${state_damages[@]}"; do spawn slot_case "$kind" '"$python" "$helper" state "$input" "$state" "$f"'; done
spawn slot_case state-and-1gib-tail 'cp "$state" "$f"; truncate -s +1G "$f"'
spawn slot_case thumbnail-fifo 'rm -f "${f%.qmst}.png"; mkfifo "${f%.qmst}.png"'
spawn slot_case thumbnail-junk 'head -c 5000 "$noise" >"${f%.qmst}.png"'
spawn slot_case backup-fifo 'mkfifo "${f%.qmst}.bak"'
spawn slot_case legacy-auto-fifo 'mkfifo "${f%slot-3.qmst}auto.qmst"'
spawn slot_case legacy-auto-junk 'head -c 9000 "$noise" >"${f%slot-3.qmst}auto.qmst"'
spawn slot_case slot-11-and-0 'head -c 9000 "$noise" >"${f%3.qmst}11.qmst"; cp "$state" "${f%3.qmst}0.qmst"'

# ---------------------------------------------------------------------------------------------------
# State import (the States page's Import, into slot 2 which holds a state): state_import_probe runs
# the page's import in a process of its own.
state_import_case() {
  local input=$1 snippet=$2
  fresh
  f=$case/input.qmst
  make_kind "$input" || eval "$snippet"
  run state-import "$input" import $quick_timeout -- "$probe" "$data" "$sha1" 2 "$f"
  show state-import "$input"
}

echo "State import"
for kind in "${common_kinds[@]}" missing; do spawn state_import_case "$kind" ':'; done
for kind in "${state_damages[@]}"; do spawn state_import_case "$kind" '"$python" "$helper" state "$input" "$state" "$f"'; done
spawn state_import_case state-and-1gib-tail 'cp "$state" "$f"; truncate -s +1G "$f"'
spawn state_import_case state-and-junk 'cp "$state" "$f"; head -c 100000 "$noise" >>"$f"'
spawn state_import_case the-rom 'cp "$rom" "$f"'

# ---------------------------------------------------------------------------------------------------
# The ways a player's progress was lost before the data folder had one writer: a second copy beside
# a playing window, links where files or temporary files go, backups after the clock went back, no
# room for a backup, and a kill in the middle of moving a legacy automatic state.
shim=$build/bench/libkill_shim.so

# Waits until some process holds the data folder's lock (the kernel lists it in /proc/locks).
folder_held() {
  local inode
  for _ in $(seq 600); do
    inode=$(stat -c %i "$1/quillmere.lock" 2>/dev/null) && grep -q "FLOCK.*:$inode " /proc/locks && return 0
    sleep 0.1
  done
  return 1
}

two_copies_case() {
  local mode=$1
  fresh
  "$program" "$rom" --mute --frames 100000000 --pref-dir "$data" >"$case/first.log" 2>&1 &
  local first=$!
  if ! folder_held "$data"; then echo "  set-up failed: the first copy did not take $data" >&2; fi
  case $mode in
    prepare) run two-copies "$mode" second $quick_timeout -- "$program" --prepare --game "$rom" --pref-dir "$data" ;;
    import) run two-copies "$mode" second $quick_timeout -- "$program" --import-save "$base/saves/$sha1.sav" --game "$rom" --pref-dir "$data" ;;
    export) run two-copies "$mode" second $quick_timeout -- "$program" --export-save "$case/out.sav" --pref-dir "$data" ;;
    headless) run two-copies "$mode" second $quick_timeout -- "$program" "$rom" --headless --frames 200 --input 30:8,32:0,40:10,100:0,110:4,112:0 --pref-dir "$data" ;;
    window) run two-copies "$mode" second $quick_timeout -- "${window[@]}" "$rom" --state-script 5:s4 --pref-dir "$data" ;;
  esac
  kill -9 "$first" 2>/dev/null
  wait "$first" 2>/dev/null
  show two-copies "$mode"
}

# A link where a file or an old temporary name goes: what it points at is the player's too.
link_case() {
  local input=$1
  fresh
  mkdir -p "$case/elsewhere"
  local victim=$case/elsewhere/victim
  head -c 8192 "$noise" >"$victim"
  local extra_lost=
  case $input in
    temp-names)
      for name in settings.ini.tmp .settings.ini.tmp "saves/$sha1.sav.tmp" "states/$sha1/slot-4.qmst.tmp"; do
        ln -s "$victim" "$data/$name"
      done
      run links "$input" window $quick_timeout --set rom.path rom.sha1 states.current_slot -- sh -c \
        "'$program' --prepare --game '$rom' --pref-dir '$data' && '$program' --import-save '$base/saves/$sha1.sav' --game '$rom' --pref-dir '$data' && '${window[0]}' --mute --frames 20 '$rom' --state-script 5:s4 --pref-dir '$data'"
      ;;
    linked-settings)
      mv "$data/settings.ini" "$case/elsewhere/settings.ini"
      ln -s "$case/elsewhere/settings.ini" "$data/settings.ini"
      run links "$input" prepare $quick_timeout --set rom.path rom.sha1 -- "$program" --prepare --game "$rom" --pref-dir "$data"
      [[ -L $data/settings.ini ]] || extra_lost="settings.ini: the link was replaced by a file"
      ;;
    linked-save)
      mv "$data/saves/$sha1.sav" "$case/elsewhere/game.sav"
      ln -s "$case/elsewhere/game.sav" "$data/saves/$sha1.sav"
      run links "$input" import $quick_timeout -- "$program" --import-save "$work/import.sav" --game "$rom" --pref-dir "$data"
      [[ -L $data/saves/$sha1.sav ]] || extra_lost="$sha1.sav: the link was replaced by a file"
      ;;
  esac
  if [[ -n $extra_lost ]]; then
    record links "$input" link "ok 0 0 0" "$extra_lost" 0
  fi
  show links "$input"
}

# Ten backups stamped later than the program's clock (made before the clock went back a day, or
# stamped in the future): the backup of the save an import replaces must survive the pruning. The
# ten hold the same bytes, so the one pruned in its place is not counted as lost.
clock_case() {
  local input=$1 stamp i
  fresh
  mkdir -p "$data/saves/backups"
  case $input in
    clock-back-a-day) stamp=$(date -d tomorrow +%Y%m%d) ;;
    future-stamps) stamp=20991231 ;;
  esac
  for i in 0 1 2 3 4 5 6 7 8 9; do head -c 8192 "$noise" >"$data/saves/backups/$sha1-$stamp-00000$i.sav"; done
  run clock "$input" import $quick_timeout -- "$program" --import-save "$work/import.sav" --game "$rom" --pref-dir "$data"
  show clock "$input"
}

no_backup_case() {
  local input=$1
  fresh
  case $input in
    backups-is-a-file) head -c 100 "$noise" >"$data/saves/backups" ;;
    backups-is-a-link-loop) ln -s "$data/saves/backups" "$data/saves/backups" ;;
  esac
  run no-backup "$input" import $quick_timeout -- "$program" --import-save "$work/import.sav" --game "$rom" --pref-dir "$data"
  show no-backup "$input"
}

# The window moves a legacy automatic state into slot 1, killed before its Nth file operation, then
# starts again; every slot's state and backup must still be somewhere (the folder or the Trash).
migration_kill_case() {
  local point=$1
  fresh
  local slots=$data/states/$sha1 slot
  for slot in 1 2 3; do
    { cat "$slots/slot-$slot.qmst"; printf 'backup of slot %s' "$slot"; } >"$slots/slot-$slot.bak"
  done
  { cat "$slots/slot-1.qmst"; printf 'the automatic state'; } >"$slots/auto.qmst"
  run migration-kill "op-$point" window $quick_timeout --set states.current_slot -- sh -c \
    "LD_PRELOAD='$shim' QUILLMERE_KILL_UNDER='$data' QUILLMERE_KILL_AT=$point '${window[0]}' --mute --frames 5 '$rom' --pref-dir '$data'; '${window[0]}' --mute --frames 5 '$rom' --pref-dir '$data'"
  show migration-kill "op-$point"
}

echo "Two copies, links, the clock, no backup, a killed migration"
head -c 8192 "$noise" >"$work/import.sav"
printf '\0\0NRHCME' | dd of="$work/import.sav" conv=notrunc status=none
for mode in prepare import export headless window; do spawn two_copies_case "$mode"; done
for input in temp-names linked-settings linked-save; do spawn link_case "$input"; done
for input in clock-back-a-day future-stamps; do spawn clock_case "$input"; done
for input in backups-is-a-file backups-is-a-link-loop; do spawn no_backup_case "$input"; done
if [[ -e $shim ]]; then
  for point in $(seq 1 24); do spawn migration_kill_case "$point"; done
else
  echo "  (no $shim: the killed migration is left out; bash scripts/build.sh kill_shim)"
fi

echo "Update check and download (server on port $port)"
for fault in "${quick_faults[@]}"; do spawn update_and_show "$fault" $quick_timeout; done
for pid in $(jobs -p); do [[ $pid == "$server_pid" ]] || wait "$pid"; done

# ---------------------------------------------------------------------------------------------------
echo
echo "Each case's exit code, time, peak memory and first message: $log"
echo
awk -F'\t' -v paths="rom battery-import battery-file bios settings slots state-import two-copies links clock no-backup migration-kill update" '
  BEGIN { n = split(paths, name, " ") }
  { path = $1
    if (!((path SUBSEP $2) in seen)) { seen[path, $2] = 1; inputs[path]++ }
    runs[path]++
    if ($4 == "hang") hangs[path]++
    if ($4 == "crash") crashes[path]++
    if ($4 == "memory") memory[path]++
    lost[path] += $8; raw[path] += $9
    if ($7 / 1024 > peak[path]) peak[path] = $7 / 1024 }
  END {
    printf "| path | inputs tried | runs | hangs | crashes | data lost | runaway memory | raw server text | peak memory |\n"
    printf "|---|---|---|---|---|---|---|---|---|\n"
    for (i = 1; i <= n; i++) { p = name[i]
      printf "| %s | %d | %d | %d | %d | %d | %d | %s | %.0f MiB |\n", p, inputs[p], runs[p], hangs[p] + 0,
        crashes[p] + 0, lost[p], memory[p] + 0, (p == "update" ? raw[p] : "-"), peak[p]
      t_in += inputs[p]; t_runs += runs[p]; t_h += hangs[p]; t_c += crashes[p]; t_l += lost[p]; t_m += memory[p]
      t_r += raw[p]
    }
    printf "| all | %d | %d | %d | %d | %d | %d | %d | |\n", t_in, t_runs, t_h, t_c, t_l, t_m, t_r
  }' "$results"

if awk -F'\t' '$4 != "ok" || $8 != 0 || $9 != 0 { bad = 1 } END { exit !bad }' "$results"; then
  echo
  echo "FOUND problems: see the FOUND lines above and $log"
  exit 1
fi
