#!/usr/bin/env bash
# Checks the AppImage runtime on a tiny AppDir: bash packaging/runtime/test.sh [RUNTIME]
# Without RUNTIME it builds one with build.sh. Checks that need a working FUSE mount are skipped
# (and said so) where FUSE cannot mount; the extract-and-run checks always run.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT

say() { printf 'runtime test: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }
source "$here/../../scripts/progress.sh"
install_debian_packages "${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-runtime-apt-get.log" squashfs-tools fuse3

runtime=${1:-}
if [ -z "$runtime" ]; then
  runtime=$work/runtime
  bash "$here/build.sh" "$runtime" 2>/dev/null || { echo "runtime test: the runtime does not build"; exit 1; }
fi

passed=0 failed=0 skipped=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); printf 'FAIL: %s\n' "$*"; }
skip() { skipped=$((skipped + 1)); printf 'SKIP: %s\n' "$*"; }
# expect NAME PATTERN FILE: the file has a line matching the extended regular expression
expect() { if grep -Eq -- "$2" "$3"; then pass; else fail "$1: no line matching '$2' in:"; sed 's/^/    /' "$3"; fi; }
# gone NAME DIR: neither the folder nor a mount of it remains
gone() {
  if [ -n "$2" ] && [ ! -e "$2" ] && ! grep -qF " $2 " /proc/mounts; then pass; else fail "$1: $2 is left behind"; fi
}
wait_for_file() { for _ in $(seq 200); do [ -s "$1" ] && return 0; sleep 0.05; done; return 1; }

# ---- the AppDir and the AppImage ------------------------------------------------------------------
appdir=$work/AppDir
mkdir -p "$appdir/usr/share/doc" "$appdir/locked"
cat > "$appdir/AppRun" <<'APPRUN'
#!/bin/sh
# Reports what the runtime handed over, then does what its first argument asks.
printf 'APPIMAGE=%s\nAPPDIR=%s\nARGV0=%s\nOWD=%s\nPWD=%s\n' "$APPIMAGE" "$APPDIR" "$ARGV0" "$OWD" "$PWD"
while read -r _ dir type _; do [ "$dir" = "$APPDIR" ] && echo "MOUNT=$type"; done < /proc/mounts
read -r note < "$APPDIR/usr/share/doc/note" && echo "NOTE=$note"
for a in "$@"; do printf 'ARG=[%s]\n' "$a"; done
case "$1" in
  stdin) read -r line; echo "STDIN=[$line]" ;;
  status) exit "$2" ;;
  fds) for f in /proc/$$/fd/*; do echo "FD=$(readlink "$f")"; done ;;
  wait) trap 'echo TERM > "$3"; trap - TERM; kill -TERM $$' TERM
        echo ready > "$2"
        while :; do sleep 0.1; done ;;
esac
APPRUN
chmod 755 "$appdir/AppRun"
echo "from the image" > "$appdir/usr/share/doc/note"
seq 1 20000 > "$appdir/usr/share/doc/numbers"
chmod 640 "$appdir/usr/share/doc/numbers"
ln -s usr/share/doc/note "$appdir/note-link"
chmod 555 "$appdir/locked"

mksquashfs "$appdir" "$work/image.sqfs" -comp zstd -root-owned -noappend -quiet >/dev/null
app=$work/bin/Test-x64.AppImage
mkdir -p "$work/bin" "$work/cwd"
cat "$runtime" "$work/image.sqfs" > "$app"
chmod +x "$app"
runtime_size=$(stat -c %s "$runtime")
out=$work/out err=$work/err

# ---- the file ------------------------------------------------------------------------------------
[ "$(od -An -c -j8 -N3 "$app" | tr -d ' ')" = 'AI002' ] && pass || fail "magic: bytes 8-10 are not AI 2"
[ "$("$app" --appimage-offset)" = "$runtime_size" ] && pass || fail "offset: not the runtime's size $runtime_size"
"$app" --appimage-version > "$out" && expect version 'runtime' "$out"
"$app" --appimage-help > "$out" && expect help '--appimage-extract-and-run' "$out"
"$app" --appimage-bogus 2> "$err"; [ $? -eq 2 ] && expect "unknown option" 'unknown option' "$err" || fail "unknown option accepted"

# ---- files that are not whole AppImages: refused with a clear message ------------------------------
cp "$runtime" "$work/bare"
cat "$runtime" "$work/image.sqfs" > "$work/magic"; printf 'XXXX' | dd of="$work/magic" bs=1 seek="$runtime_size" conv=notrunc status=none
head -c $((runtime_size + $(stat -c %s "$work/image.sqfs") / 2)) "$app" > "$work/truncated"
mksquashfs "$appdir" "$work/lzo.sqfs" -comp lzo -noappend -quiet >/dev/null && cat "$runtime" "$work/lzo.sqfs" > "$work/lzo"
while read -r name message; do
  chmod +x "$work/$name"
  (cd "$work/cwd" && "$work/$name" --appimage-extract-and-run > "$out" 2> "$err"); rc=$?
  [ $rc -eq 127 ] && pass || fail "$name: exit status $rc, not 127"
  expect "$name" "$message" "$err"
  ! grep -q APPDIR "$out" && pass || fail "$name: the program ran"
done <<'CASES'
bare has no image
magic image is damaged
truncated image is truncated
lzo LZO-compressed
CASES

# ---- running: arguments, folder, streams, environment, exit status ---------------------------------
run_checks() { # MODE NOTICE; MODE is the runtime option or "" for the plain start
  local mode=$1 kind=$2; shift 2
  (cd "$work/cwd" && echo "typed line" | "$@" $mode stdin "two words" "" "--flag" > "$out" 2> "$err"); local rc=$?
  [ $rc -eq 0 ] && pass || { fail "$kind: exit status $rc"; cat "$err"; }
  expect "$kind APPIMAGE" "^APPIMAGE=$app\$" "$out"
  expect "$kind OWD" "^OWD=$work/cwd\$" "$out"
  expect "$kind working folder" "^PWD=$work/cwd\$" "$out"
  expect "$kind ARGV0" "^ARGV0=$app\$" "$out"
  expect "$kind file in the image" "^NOTE=from the image\$" "$out"
  expect "$kind stdin" '^STDIN=\[typed line\]$' "$out"
  [ "$(grep '^ARG=' "$out" | tr '\n' '|')" = 'ARG=[stdin]|ARG=[two words]|ARG=[]|ARG=[--flag]|' ] && pass ||
    fail "$kind arguments: $(grep '^ARG=' "$out" | tr '\n' ' ')"
  local appdir_seen; appdir_seen=$(sed -n 's/^APPDIR=//p' "$out")
  gone "$kind after exit" "$appdir_seen"
  (cd "$work/cwd" && "$@" $mode status 7 > "$out" 2>/dev/null); rc=$?
  [ $rc -eq 7 ] && pass || fail "$kind: exit status $rc passed on, not 7"
}

fuse_usable=0
if [ -c /dev/fuse ] && command -v fusermount3 >/dev/null; then
  (cd "$work/cwd" && "$app" > "$out" 2> "$err")
  grep -q '^MOUNT=fuse' "$out" && fuse_usable=1
fi
if [ $fuse_usable -eq 1 ]; then
  run_checks "" "mounted" env "$app"
  expect "mounted: a FUSE mount" '^MOUNT=fuse' "$out"
  [ ! -s "$err" ] && pass || fail "mounted: said something: $(cat "$err")"
  (cd "$work/cwd" && "$app" > "$out" 2>&1)
  expect "mounted: no notice" '^APPDIR=.*/\.mount_' "$out"
  # The program holds the descriptors it was given, and none of the runtime's (FUSE, fusermount3).
  sockets_given=$(sh -c 'for f in /proc/$$/fd/*; do readlink "$f"; done' | grep -c '^socket:')
  "$app" fds 3< "$work/image.sqfs" > "$out" 2>&1
  expect "mounted: descriptor 3 passed on" "^FD=$work/image.sqfs\$" "$out"
  [ "$(grep -c '^FD=socket:' "$out")" -eq "$sockets_given" ] && ! grep -q '^FD=/dev/fuse' "$out" && pass ||
    fail "mounted: the program inherited the runtime's descriptors: $(grep '^FD=' "$out" | tr '\n' ' ')"
else
  skip "FUSE cannot mount here ($(cat "$err" 2>/dev/null | head -1)): mounted runs not checked"
fi
# An ordinary user mounts through the setuid fusermount3, given a /dev/fuse open to all as desktops have.
if [ $fuse_usable -eq 1 ] && [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && unshare -m true 2>/dev/null &&
   mknod "$work/fuse" c $((0x$(stat -c %t /dev/fuse))) $((0x$(stat -c %T /dev/fuse))) 2>/dev/null; then
  chmod 666 "$work/fuse"; chmod 755 "$work" "$work/bin" "$work/cwd"
  unshare -m sh -c 'mount --bind "$1" /dev/fuse && cd "$2" && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$3" status 5' \
    sh "$work/fuse" "$work/cwd" "$app" > "$out" 2> "$err"; rc=$?
  [ $rc -eq 5 ] && pass || fail "ordinary user: exit status $rc: $(cat "$err")"
  expect "ordinary user: a FUSE mount" '^MOUNT=fuse' "$out"
  gone "ordinary user after exit" "$(sed -n 's/^APPDIR=//p' "$out")"
else
  skip "no root, setpriv, mount namespace or device node here: the ordinary user's mount is not checked"
fi
run_checks --appimage-extract-and-run "extract-and-run" env "$app"
run_checks "" "APPIMAGE_EXTRACT_AND_RUN=1" env APPIMAGE_EXTRACT_AND_RUN=1 "$app"
(cd "$work/cwd" && APPIMAGE_EXTRACT_AND_RUN=1 "$app" > "$out" 2> "$err")
expect "APPIMAGE_EXTRACT_AND_RUN=1: extracted" '^APPDIR=.*/appimage_extracted_' "$out"
[ ! -s "$err" ] && pass || fail "APPIMAGE_EXTRACT_AND_RUN=1: said something: $(cat "$err")"
run_checks "" "without fusermount3" env PATH=/nonexistent "$app"
(cd "$work/cwd" && PATH=/nonexistent "$app" > "$out" 2> "$err")
expect "without fusermount3: notice" 'cannot mount the image \(no fusermount3' "$err"
[ "$(wc -l < "$err")" -eq 1 ] && pass || fail "without fusermount3: more than a one-line notice"
if unshare -m true 2>/dev/null; then
  : > "$work/not-a-device"
  unshare -m sh -c 'mount --bind "$1" /dev/fuse && cd "$2" && "$3"' sh "$work/not-a-device" "$work/cwd" "$app" > "$out" 2> "$err"
  expect "without /dev/fuse: notice" 'cannot mount the image \(no /dev/fuse\)' "$err"
  expect "without /dev/fuse: ran" '^NOTE=from the image$' "$out"
else
  skip "no mount namespace here: the missing /dev/fuse case is not checked"
fi

# ---- SIGTERM to the runtime reaches the program, and the runtime cleans up and dies the same way ---
term_checks() { # KIND, then the command
  local kind=$1; shift
  rm -f "$work/ready" "$work/term"
  (cd "$work/cwd" && exec "$@" wait "$work/ready" "$work/term" > "$out" 2>/dev/null) &
  local pid=$!
  if ! wait_for_file "$work/ready"; then fail "$kind: the program did not start"; kill -KILL $pid; return; fi
  kill -TERM $pid
  for _ in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  if kill -0 $pid 2>/dev/null; then
    fail "$kind: still running 10 s after SIGTERM"
    pkill -KILL -P $pid; kill -KILL $pid; wait $pid 2>/dev/null; return
  fi
  wait $pid; local rc=$?
  [ $rc -eq 143 ] && pass || fail "$kind: exit status $rc after SIGTERM, not 143"
  [ -s "$work/term" ] && pass || fail "$kind: the program did not get SIGTERM"
  gone "$kind after SIGTERM" "$(sed -n 's/^APPDIR=//p' "$out")"
}
[ $fuse_usable -eq 1 ] && term_checks "mounted" "$app"

# SIGKILL cannot be cleaned up after: the program is asked to end and fusermount3 unmounts; only the
# empty mount folder stays. fusermount3 unmounts from a mount namespace of its own whose root it makes
# private, which fails where / is no mount point whose propagation can change (a chroot into a plain
# folder, a sandbox): there the mount would stay behind, so the check is skipped.
propagation_usable=0
unshare -m sh -c 'mount --make-rprivate /' 2>/dev/null && propagation_usable=1
if [ $fuse_usable -eq 1 ] && [ $propagation_usable -eq 0 ]; then
  skip "the mount propagation of / cannot change here: the unmount after SIGKILL is not checked"
elif [ $fuse_usable -eq 1 ]; then
  rm -f "$work/ready" "$work/term"
  (cd "$work/cwd" && exec "$app" wait "$work/ready" "$work/term" > "$out" 2>/dev/null) &
  pid=$!
  if wait_for_file "$work/ready"; then
    kill -KILL $pid; wait $pid 2>/dev/null
    mount_dir=$(sed -n 's/^APPDIR=//p' "$out")
    wait_for_file "$work/term" && pass || fail "SIGKILL: the program was not asked to end"
    for _ in $(seq 200); do grep -qF " $mount_dir " /proc/mounts || break; sleep 0.05; done
    if grep -qF " $mount_dir " /proc/mounts; then
      fail "SIGKILL: $mount_dir is still mounted"
      fusermount3 -u -z "$mount_dir" 2>/dev/null || umount -l "$mount_dir" 2>/dev/null
    else pass; fi
    rmdir "$mount_dir"
  else
    fail "SIGKILL: the program did not start"; kill -KILL $pid
  fi
fi
term_checks "extract-and-run" "$app" --appimage-extract-and-run

# ---- extraction -----------------------------------------------------------------------------------
(cd "$work/cwd" && "$app" --appimage-extract > "$out" 2> "$err"); rc=$?
root=$work/cwd/squashfs-root
[ $rc -eq 0 ] && pass || fail "extract: exit status $rc: $(cat "$err")"
diff -r --no-dereference "$appdir" "$root" > "$err" && pass || { fail "extract: the tree differs"; cat "$err"; }
for f in AppRun usr/share/doc/numbers locked usr; do
  [ "$(stat -c %a "$appdir/$f")" = "$(stat -c %a "$root/$f")" ] && pass || fail "extract: mode of $f"
done
[ "$(readlink "$root/note-link")" = usr/share/doc/note ] && pass || fail "extract: symbolic link"
(cd "$work/cwd" && "$app" --appimage-extract > "$out" 2> "$err") && pass || fail "extract again over the old tree: $(cat "$err")"
chmod -R u+w "$root"; rm -rf "$root"
(cd "$work/cwd" && "$app" --appimage-extract 'usr/share/doc/n*' > "$out" 2> "$err")
[ "$(cd "$root" && find . -type f | sort | tr '\n' ' ')" = './usr/share/doc/note ./usr/share/doc/numbers ' ] && pass ||
  fail "extract with a pattern: $(cd "$root" && find . | tr '\n' ' ')"
(cd "$work/cwd" && "$app" --appimage-extract 'nothing*' > "$out" 2> "$err"); rc=$?
[ $rc -eq 1 ] && pass || fail "extract matching nothing: exit status $rc"
expect "extract matching nothing" 'nothing in the image matches' "$err"

# A damaged compressed block (SquashFS has no checksums, so only damage that breaks a block shows).
damaged=$work/damaged
cat "$runtime" "$work/image.sqfs" > "$damaged"; chmod +x "$damaged"
printf '\377\377\377\377\377\377\377\377' | dd of="$damaged" bs=1 seek=$((runtime_size + 100)) conv=notrunc status=none
(cd "$work" && "$damaged" --appimage-extract > "$out" 2> "$err"); rc=$?
[ $rc -eq 1 ] && pass || fail "damaged block: extract exit status $rc"
expect "damaged block" 'image is damaged' "$err"
mkdir "$work/tmp"
(cd "$work/cwd" && TMPDIR=$work/tmp "$damaged" --appimage-extract-and-run > "$out" 2> "$err"); rc=$?
[ $rc -eq 127 ] && pass || fail "damaged block: extract-and-run exit status $rc"
expect "damaged block" 'image is damaged' "$err"
[ -z "$(ls -A "$work/tmp")" ] && pass || fail "damaged block: the temporary folder is left behind"

summary="$passed passed, $failed failed"
[ $skipped -gt 0 ] && summary="$summary, $skipped skipped"
echo "runtime: $summary"
[ $failed -eq 0 ]
