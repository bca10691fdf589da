#!/usr/bin/env bash
# Checks the release as a player and the updater meet it (run by .ci/run after the test suite, as
# root, after scripts/test.sh has built everything):
#  1. scripts/package.sh makes AppImage A, signed with a release key made for this run (and refuses
#     to make a release unsigned or signed with a key the program does not carry); the file, its
#     image, the AppDir layout, SHA256SUMS.txt, its signature and release.json are checked;
#  2. the stand-in cartridge runs headless from A through FUSE, through extract-and-run (option and
#     variable) and without /dev/fuse, giving the plain build's frame and sound byte for byte;
#  3. on a minimal Debian 12 desktop root (scripts/desktop_root.sh) A opens the stand-in in a window
#     under Xvfb for 120 frames and its screenshot equals the plain build's (also with the root's
#     libXi hidden, which the image carries), and ldd of the unpacked program finds every library;
#  4. damaged and truncated copies of A fail with a clear message;
#  5. the updater: B (a higher version, signed with the same key) is published by a local server; a
#     copy of A verifies the signature and the checksum and replaces itself with B, keeping A as
#     ".old"; a tampered and a truncated B are refused, and so are a B without its signature and a
#     B whose SHA256SUMS.txt was rewritten to match a changed AppImage, and A stays; a read-only
#     folder beside A is reported and nothing changes.
# Prints the time each part took.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${QUILLMERE_BUILD_DIR:-$top/build}
work=$build_dir/appimage-check
plain=$build_dir/src/main/quillmere
standin=$build_dir/tests/cart/standin.gba
started=$SECONDS
part_started=$SECONDS
timings=()

say() { printf 'check_appimage: %s\n' "$*" >&2; }
fail() { say "FAILED: $*"; exit 1; }
part() {
  [ -z "${part_name:-}" ] || timings+=("$(printf '%-34s %4d s' "$part_name" $((SECONDS - part_started)))")
  [ -z "${part_name:-}" ] || say "   took $((SECONDS - part_started)) s"
  part_name=$1
  part_started=$SECONDS
  [ -z "$1" ] || say "== $1"
}

[ "$(id -u)" -eq 0 ] || fail "run this as root (chroot, mounts)"
[ -x "$plain" ] && [ -f "$standin" ] || fail "build first (bash scripts/test.sh)"

pids=()
mounts=()
cleanup() {
  local p m
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work"

# Runs a command with a deadline; a hang counts as a failure.
limited() { timeout --kill-after=10 300 "$@"; }

headless_args=(--headless --frames 600 --input 300:8,310:0)

# The release key of this run, made here and gone with the work folder: A and B carry its public key
# and are signed with it.
openssl genpkey -algorithm ed25519 -out "$work/release-key.pem" 2>/dev/null
openssl pkey -in "$work/release-key.pem" -pubout -out "$work/release-public.pem"
release_public=$(openssl pkey -pubin -in "$work/release-public.pem" -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n')
signed_package() {
  QUILLMERE_UPDATE_KEY=$release_public bash "$top/scripts/package.sh" --sign-key "$work/release-key.pem" "$@"
}

# ---- 1. the release files ---------------------------------------------------------------------
part "package A"
signed_package --out "$work/a" --base-url http://127.0.0.1:1/a >/dev/null
a_file=$(cd "$work/a" && ls Quillmere-*-Linux-x64.AppImage)
a=$work/a/$a_file
version=${a_file#Quillmere-}
version=${version%-Linux-x64.AppImage}

part "check the file"
[ "$(head -c 4 "$a" | od -An -c | tr -d ' ')" = '177ELF' ] || fail "$a_file is not an ELF file"
[ "$(od -An -tx1 -j8 -N3 "$a" | tr -d ' ')" = '414902' ] || fail "$a_file lacks the AppImage type-2 magic"
(cd "$work/a" && sha256sum --quiet -c SHA256SUMS.txt) || fail "SHA256SUMS.txt does not match"
read -r algorithm key_id signature <"$work/a/SHA256SUMS.txt.sig" || fail "no SHA256SUMS.txt.sig"
[ "$algorithm" = ed25519 ] && [ "$key_id" = "$(printf '%s' "$release_public" | /usr/bin/python3 -c \
  'import hashlib, sys; print(hashlib.sha256(bytes.fromhex(sys.stdin.read())).hexdigest()[:16])')" ] ||
  fail "SHA256SUMS.txt.sig does not name the release key: $(cat "$work/a/SHA256SUMS.txt.sig")"
base64 -d <<<"$signature" >"$work/a-signature.bin"
openssl pkeyutl -verify -pubin -inkey "$work/release-public.pem" -rawin -in "$work/a/SHA256SUMS.txt" \
  -sigfile "$work/a-signature.bin" >/dev/null || fail "SHA256SUMS.txt.sig is not the release key's signature"
# No release without a signature unless asked for, nor with a key the program does not carry.
openssl genpkey -algorithm ed25519 -out "$work/other-key.pem" 2>/dev/null
if bash "$top/scripts/package.sh" --out "$work/refused" >"$work/refused.out" 2>&1 ||
   QUILLMERE_UPDATE_KEY=$release_public bash "$top/scripts/package.sh" --sign-key "$work/other-key.pem" \
     --out "$work/refused" >>"$work/refused.out" 2>&1 || [ -e "$work/refused" ]; then
  cat "$work/refused.out" >&2; fail "package.sh made a release unsigned or with a key the program does not carry"
fi
grep -q "give --sign-key" "$work/refused.out" && grep -q "is not a key the program trusts" "$work/refused.out" ||
  { cat "$work/refused.out" >&2; fail "package.sh's refusals do not say why"; }
[ "$(wc -l <"$work/a/SHA256SUMS.txt")" -eq 1 ] && grep -q "  $a_file\$" "$work/a/SHA256SUMS.txt" ||
  fail "SHA256SUMS.txt should list exactly the AppImage"
/usr/bin/python3 - "$work/a" "$a_file" "$version" <<'PY' || fail "release.json is wrong"
import hashlib, json, os, sys
folder, name, version = sys.argv[1:4]
release = json.load(open(os.path.join(folder, "release.json"), encoding="utf-8"))
assert release["tag_name"] == "v" + version, release["tag_name"]
assert release["draft"] is False and release["prerelease"] is False
assert release["name"] and release["body"].strip() and release["html_url"].startswith("https://")
assets = {a["name"]: a for a in release["assets"]}
assert set(assets) == {name, "SHA256SUMS.txt", "SHA256SUMS.txt.sig"}, sorted(assets)
for file in assets:
    data = open(os.path.join(folder, file), "rb").read()
    asset = assets[file]
    assert asset["size"] == len(data), (file, asset["size"], len(data))
    assert asset["digest"] == "sha256:" + hashlib.sha256(data).hexdigest(), file
    assert asset["browser_download_url"] == "http://127.0.0.1:1/a/" + file, asset["browser_download_url"]
PY
mkdir -p "$work/x"
(cd "$work/x" && limited "$a" --appimage-extract >/dev/null) || fail "--appimage-extract failed"
root=$work/x/squashfs-root
for f in AppRun quillmere.desktop quillmere.png .DirIcon usr/bin/quillmere usr/share/applications/quillmere.desktop \
         usr/share/icons/hicolor/scalable/apps/quillmere.svg usr/share/icons/hicolor/256x256/apps/quillmere.png \
         usr/share/licenses/quillmere/LICENSE usr/share/licenses/quillmere/third-party.txt; do
  [ -e "$root/$f" ] || fail "the image lacks $f"
done
ls "$root"/usr/lib/libSDL3.so.* >/dev/null 2>&1 || fail "the image lacks SDL3"
ls "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "the image lacks its AppStream metainfo"
file -L "$root/quillmere.png" | grep -q '256 x 256' || fail "the icon is not 256x256"
readelf -d "$root/usr/bin/quillmere" | grep -q 'RUNPATH.*\[\$ORIGIN/\.\./lib\]' || fail "the program lacks its RUNPATH"
for lib in "$root"/usr/lib/*.so*; do
  case $(basename "$lib") in libc.so*|libstdc++*|libGL*|libX11*|libwayland*|libasound*|libpulse*|libfontconfig*)
    fail "the image must not carry $(basename "$lib")" ;;
  esac
done
desktop-file-validate "$root/usr/share/applications/quillmere.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null || fail "AppStream metainfo"
"$root/AppRun" --licenses >"$work/licenses.txt" || fail "--licenses from the image"
for package in libcurl4 libsecret-1-0 libssl3; do
  tr '\n' ' ' <"$work/licenses.txt" | tr -s ' ' | grep "Debian package $package" >/dev/null ||
    fail "--licenses does not name the bundled $package"
done

# ---- 2. the same frames and sound as the plain build ------------------------------------------
part "headless runs from the AppImage"
mkdir -p "$work/run"
limited "$plain" "$standin" "${headless_args[@]}" --pref-dir "$work/run/p0" \
  --dump-frame "$work/run/plain.bmp" --dump-audio "$work/run/plain.wav" >/dev/null
run_from() {  # <label> <env...> -- <args before the program's>
  local label=$1; shift
  limited env "$@" "${headless_args[@]}" "$standin" --pref-dir "$work/run/p-$label" \
    --dump-frame "$work/run/$label.bmp" --dump-audio "$work/run/$label.wav" >"$work/run/$label.out" 2>&1 ||
    { cat "$work/run/$label.out" >&2; fail "the $label run failed"; }
  cmp "$work/run/plain.bmp" "$work/run/$label.bmp" || fail "the $label run's frame differs from the plain build's"
  cmp "$work/run/plain.wav" "$work/run/$label.wav" || fail "the $label run's sound differs from the plain build's"
}
run_from fuse "$a"
run_from extract-option "$a" --appimage-extract-and-run
run_from extract-variable APPIMAGE_EXTRACT_AND_RUN=1 "$a"
# No /dev/fuse (as in many containers): the runtime says so and unpacks instead.
run_from no-fuse unshare -m sh -c 'mount --bind /dev/null /dev/fuse && exec "$@"' sh "$a"
grep -qi "fuse" "$work/run/no-fuse.out" || fail "no notice when FUSE is missing"
for label in fuse extract-option; do
  if grep -rl "mount_\|squashfs-root\|appimage_extracted" "$work/run/p-$label" 2>/dev/null | grep -q .; then
    fail "the $label run stored a path inside the image"
  fi
done

part "shortcut and portable mode from the AppImage"
mkdir -p "$work/games" "$work/xdg"
cp "$a" "$work/games/"
XDG_DATA_HOME=$work/xdg HOME=$work/xdg limited "$work/games/$a_file" --create-shortcut applications >/dev/null ||
  fail "--create-shortcut from the AppImage"
grep -qxF "Exec=\"$work/games/$a_file\" --play" "$work/xdg/applications/Quillmere.desktop" ||
  fail "the shortcut does not start the AppImage file: $(grep Exec= "$work/xdg/applications/Quillmere.desktop")"
cmp "$root/usr/share/icons/hicolor/256x256/apps/quillmere.png" "$work/xdg/icons/hicolor/256x256/apps/quillmere.png" ||
  fail "the shortcut's icon was not copied out of the image"
touch "$work/games/portable.txt"
limited "$work/games/$a_file" "$standin" "${headless_args[@]}" >/dev/null || fail "portable run"
[ -d "$work/games/userdata/saves" ] || fail "portable mode did not keep its data beside the AppImage"

# ---- 3. a plain Debian 12 desktop -------------------------------------------------------------
part "desktop root (cached)"
desktop=$(bash "$top/scripts/desktop_root.sh")
part "window on the desktop root"
# The plain build's picture on this machine.
cat >"$work/window.sh" <<'SH'
# Runs "$@" on a private Xvfb display; the program's own --screenshot writes the picture.
set -eu
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
read -r number <"$fifo"; rm -f "$fifo"
status=0
DISPLAY=:$number "$@" || status=$?
kill $xvfb; wait $xvfb 2>/dev/null || true
exit $status
SH
window_args=(--frames 120 --mute --window 960x640)
limited sh "$work/window.sh" "$plain" "$standin" "${window_args[@]}" --pref-dir "$work/run/w0" \
  --screenshot "$work/run/window-plain.bmp" >/dev/null 2>&1 || fail "the plain build's window run failed"
inside=$desktop/tmp/quillmere-check
rm -rf "$inside"
mkdir -p "$inside"
cp "$a" "$standin" "$work/window.sh" "$inside/"
for m in proc sys dev; do
  mount --rbind "/$m" "$desktop/$m"; mount --make-rslave "$desktop/$m"; mounts+=("$desktop/$m")
done
chroot "$desktop" env -i PATH=/usr/bin:/bin HOME=/tmp/quillmere-check XDG_RUNTIME_DIR=/tmp/quillmere-check \
  timeout --kill-after=10 300 sh /tmp/quillmere-check/window.sh "/tmp/quillmere-check/$a_file" \
  /tmp/quillmere-check/standin.gba "${window_args[@]}" --pref-dir /tmp/quillmere-check/prefs \
  --screenshot /tmp/quillmere-check/window.bmp >"$work/run/desktop.out" 2>&1 ||
  { cat "$work/run/desktop.out" >&2; fail "the AppImage did not run on the plain desktop"; }
cmp "$work/run/window-plain.bmp" "$inside/window.bmp" ||
  fail "the window on the plain desktop differs from the plain build's ($inside/window.bmp)"
cp "$inside/window.bmp" "$work/run/window-desktop.bmp"
# A desktop without libXi (a file nobody can load in its place): SDL takes the image's own copy.
hidden=("$desktop"/usr/lib/x86_64-linux-gnu/libXi.so.6.*)
for lib in "${hidden[@]}"; do mount --bind /dev/null "$lib"; mounts+=("$lib"); done
chroot "$desktop" env -i PATH=/usr/bin:/bin HOME=/tmp/quillmere-check XDG_RUNTIME_DIR=/tmp/quillmere-check \
  timeout --kill-after=10 300 sh /tmp/quillmere-check/window.sh "/tmp/quillmere-check/$a_file" \
  /tmp/quillmere-check/standin.gba "${window_args[@]}" --pref-dir /tmp/quillmere-check/prefs-no-xi \
  --screenshot /tmp/quillmere-check/window-no-xi.bmp >"$work/run/desktop-no-xi.out" 2>&1 ||
  { cat "$work/run/desktop-no-xi.out" >&2; fail "the AppImage did not run on a desktop without libXi"; }
cmp "$work/run/window-plain.bmp" "$inside/window-no-xi.bmp" || fail "the window without libXi differs"
for lib in "${hidden[@]}"; do umount -l "$lib"; done
mounts=("${mounts[@]:0:${#mounts[@]}-${#hidden[@]}}")
chroot "$desktop" sh -c "cd /tmp/quillmere-check && ./$a_file --appimage-extract >/dev/null &&
  ldd squashfs-root/usr/bin/quillmere" >"$work/run/ldd.txt" || fail "ldd in the desktop root failed"
if grep "not found" "$work/run/ldd.txt"; then fail "libraries missing on the plain desktop"; fi
rm -rf "$inside"
for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}"; done
mounts=()

# ---- 4. damaged files ---------------------------------------------------------------------------
part "damaged and truncated AppImages"
size=$(stat -c %s "$a")
expect_refusal() {  # <label> <file>: a clear message, a non-zero status, no hang
  local label=$1 file=$2 status=0
  limited "$file" "${headless_args[@]}" "$standin" --pref-dir "$work/run/p-$label" \
    --dump-frame "$work/run/$label.bmp" >"$work/run/$label.out" 2>&1 || status=$?
  [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && [ "$status" -ne 137 ] || fail "the $label AppImage gave status $status"
  [ -s "$work/run/$label.out" ] || fail "the $label AppImage failed without a word"
  say "$label: $(head -n 2 "$work/run/$label.out" | tr '\n' ' ')"
}
cp "$a" "$work/run/truncated.AppImage"
truncate -s $((size / 2)) "$work/run/truncated.AppImage"
expect_refusal truncated "$work/run/truncated.AppImage"
cp "$a" "$work/run/damaged.AppImage"
# Overwrites the middle of the image (the compressed program) with zeros.
dd if=/dev/zero of="$work/run/damaged.AppImage" bs=4096 seek=$((size / 4096 / 2)) count=256 conv=notrunc status=none
expect_refusal damaged "$work/run/damaged.AppImage"

# ---- 5. the updater on real releases --------------------------------------------------------------
part "package B and serve it"
IFS=. read -r major minor patch <<<"$version"
b_version=$major.$minor.$((patch + 1))
mkdir -p "$work/serve"
# -u: the server writes its port into a file, which Python would otherwise buffer until it ends.
/usr/bin/python3 -u -m http.server --bind 127.0.0.1 --directory "$work/serve" 0 >"$work/server.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "port" "$work/server.out" && break; sleep 0.1; done
port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/server.out" | head -n1)
[ -n "$port" ] || fail "the local release server did not start"
QUILLMERE_VERSION=$b_version signed_package --out "$work/serve/good" --base-url "http://127.0.0.1:$port/good" >/dev/null
b=$work/serve/good/Quillmere-$b_version-Linux-x64.AppImage
[ -f "$b" ] || fail "B was not made"
# The same release, its AppImage tampered with (one byte) or cut short; without its signature; and
# "forged": tampered with, SHA256SUMS.txt and the release's digests rewritten to match, the old
# signature left in place (what someone who can change the release page, but has no key, can do).
for kind in tampered truncated unsigned forged; do
  mkdir -p "$work/serve/$kind"
  cp "$work/serve/good/"* "$work/serve/$kind/"
  sed -i "s#/good/#/$kind/#" "$work/serve/$kind/release.json"
done
rm "$work/serve/unsigned/SHA256SUMS.txt.sig"
truncate -s -4096 "$work/serve/truncated/$(basename "$b")"
/usr/bin/python3 - "$work/serve" "$(basename "$b")" <<'PY'
import hashlib, json, os, sys
serve, name = sys.argv[1:3]
for kind in ("tampered", "forged"):
    with open(os.path.join(serve, kind, name), "r+b") as f:  # one byte in the middle of the image, inverted
        f.seek(os.path.getsize(f.name) // 2)
        byte = f.read(1)[0]
        f.seek(-1, 1)
        f.write(bytes([byte ^ 0xFF]))
with open(os.path.join(serve, "forged", name), "rb") as f:
    forged = f.read()
with open(os.path.join(serve, "forged", "SHA256SUMS.txt"), "w") as f:
    f.write("%s  %s\n" % (hashlib.sha256(forged).hexdigest(), name))
for kind in ("unsigned", "forged"):
    path = os.path.join(serve, kind, "release.json")
    release = json.load(open(path, encoding="utf-8"))
    release["assets"] = [a for a in release["assets"] if os.path.exists(os.path.join(serve, kind, a["name"]))]
    for asset in release["assets"]:
        with open(os.path.join(serve, kind, asset["name"]), "rb") as f:
            asset["digest"] = "sha256:" + hashlib.sha256(f.read()).hexdigest()
    with open(path, "w", encoding="utf-8") as f:
        json.dump(release, f, indent=2)
PY
cmp -s "$b" "$work/serve/tampered/$(basename "$b")" && fail "the tampered copy equals B"

part "update A to B"
update_from() {  # <release folder> <program copy>: runs --update-now; output in <copy>.out
  QUILLMERE_UPDATE_URL=http://127.0.0.1:$port/$1/release.json limited "$2" --update-now >"$2.out" 2>&1
}
mkdir -p "$work/player"
for kind in tampered truncated unsigned forged; do
  cp "$a" "$work/player/Quillmere.AppImage"
  if update_from "$kind" "$work/player/Quillmere.AppImage"; then fail "a $kind B was installed"; fi
  case $kind in
    tampered|truncated) message="The download didn't match the release's SHA-256 checksum" ;;
    *) message="The release's checksums aren't signed by the Quillmere developers, so it won't be installed." ;;
  esac
  grep -qF "$message" "$work/player/Quillmere.AppImage.out" ||
    { cat "$work/player/Quillmere.AppImage.out" >&2; fail "the $kind B was not refused with: $message"; }
  cmp "$a" "$work/player/Quillmere.AppImage" || fail "A changed after a $kind B"
  [ ! -e "$work/player/Quillmere.AppImage.old" ] && [ ! -e "$work/player/Quillmere.AppImage.new" ] ||
    fail "a $kind B left files beside A"
done
# A read-only folder beside A: reported before anything is downloaded, A unchanged.
mkdir -p "$work/readonly"
cp "$a" "$work/readonly/Quillmere.AppImage"
status=0
unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" &&
  QUILLMERE_UPDATE_URL=http://127.0.0.1:$2/good/release.json timeout 300 "$1/Quillmere.AppImage" --update-now' \
  sh "$work/readonly" "$port" >"$work/readonly.out" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q "can't write to its folder ($work/readonly)" "$work/readonly.out" ||
  { cat "$work/readonly.out" >&2; fail "a read-only folder beside A was not reported"; }
cmp "$a" "$work/readonly/Quillmere.AppImage" || fail "A changed in a read-only folder"
# The real thing.
cp "$a" "$work/player/Quillmere.AppImage"
update_from good "$work/player/Quillmere.AppImage" ||
  { cat "$work/player/Quillmere.AppImage.out" >&2; fail "A did not update to B"; }
cmp "$b" "$work/player/Quillmere.AppImage" || fail "the file at A's path is not B"
cmp "$a" "$work/player/Quillmere.AppImage.old" || fail "A.old does not hold A"
[ -x "$work/player/Quillmere.AppImage" ] || fail "B is not executable"
QUILLMERE_UPDATE_URL=http://127.0.0.1:$port/good/release.json limited "$work/player/Quillmere.AppImage" \
  --check-update >"$work/player/updated.out" 2>&1 </dev/null || true
grep -q "^Quillmere $b_version\$" "$work/player/updated.out" && grep -q "^Up to date" "$work/player/updated.out" ||
  { cat "$work/player/updated.out" >&2; fail "the updated file does not run as $b_version"; }

# "Restart and update" in the window: A (with the stand-in) downloads B on the Updates page, then
# quits and starts the file at its path, now B, exactly once. The buttons are clicked where the
# page shows them in a 1280x800 window.
part "restart and update in the window"
mkdir -p "$work/window/home"
cp "$a" "$work/window/Quillmere.AppImage"
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
pids+=($!)
read -r number <"$fifo"; rm -f "$fifo"
export DISPLAY=:$number
HOME=$work/window/home QUILLMERE_UPDATE_URL=http://127.0.0.1:$port/good/release.json \
  "$work/window/Quillmere.AppImage" "$standin" --open-settings updates --mute --window 1280x800 \
  --pref-dir "$work/window/prefs" >"$work/window/a.out" 2>&1 &
a_pid=$!
pids+=($a_pid)
deadline=$((SECONDS + 120))
until window=$(xdotool search --name Quillmere 2>/dev/null | head -n1) && [ -n "$window" ]; do
  [ $SECONDS -lt $deadline ] || fail "A's window did not open"; sleep 0.2
done
b_size=$(stat -c %s "$b")
# "Download and install" once the check has found B (clicks before that land on empty page).
until [ "$(stat -c %s "$work/window/Quillmere.AppImage.new" 2>/dev/null)" = "$b_size" ]; do
  [ $SECONDS -lt $deadline ] || fail "A did not download B from the window"
  [ -e "$work/window/Quillmere.AppImage.new" ] || xdotool mousemove --window "$window" 524 315 click 1 2>/dev/null || true
  sleep 0.5
done
# "Restart and update" once verified (the button is absent while verifying).
while kill -0 "$a_pid" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "A did not restart into B"
  xdotool mousemove --window "$window" 520 342 click 1 2>/dev/null || true
  sleep 0.5
done
wait "$a_pid" || fail "A ended with an error on restart: $(cat "$work/window/a.out")"
cmp "$b" "$work/window/Quillmere.AppImage" || fail "the file at A's path is not B after the restart"
# Each start of B is its runtime with the file's path as the only argument.
b_starts() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(tr '\0' '\n' 2>/dev/null <"$p/cmdline")" = "$work/window/Quillmere.AppImage" ] && echo "${p#/proc/}"
  done
  return 0
}
until [ -n "$(b_starts)" ]; do [ $SECONDS -lt $deadline ] || fail "B did not start"; sleep 0.2; done
until xdotool search --name Quillmere >/dev/null 2>&1; do
  [ $SECONDS -lt $deadline ] || fail "B's window did not open"; sleep 0.2
done
started_b=($(b_starts))
kill "${started_b[@]}" 2>/dev/null || true
while [ -n "$(b_starts)" ]; do [ $SECONDS -lt $((deadline + 60)) ] || fail "B did not end"; sleep 0.2; done
[ ${#started_b[@]} -eq 1 ] || fail "B was started ${#started_b[@]} times instead of once"

# The plain build again carries the project's version and no key (B was built into the same build folder).
part "rebuild the plain program"
bash "$top/scripts/build.sh" quillmere >/dev/null

part ""
say "all checks passed in $((SECONDS - started)) s:"
printf '  %s\n' "${timings[@]}" >&2
