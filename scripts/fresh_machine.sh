#!/usr/bin/env bash
# The README's promise, checked as CI does on every run: on a pristine Debian 12 machine, its two
# commands set everything up, show the demo game and pass the whole test suite; then the sanitizer
# pass runs there too.
#   fresh_machine.sh [seconds per fuzz target in the sanitizer pass, default 60; "none" skips the pass]
# - A Debian 12 root made with debootstrap (its standard variant plus git and ca-certificates, nothing
#   else) is kept in QUILLMERE_FRESH_DIR (default ~/.cache/quillmere-fresh), outside the repository.
# - Each run takes a fresh copy of it, adds the host's trusted CA certificates (a host behind an
#   intercepting proxy then still reaches the registries), clones the repository's HEAD into it, and
#   there, with a clean environment (HOME, PATH and TERM alone), runs
#     the README's run command with --frames on an X server (Xvfb), and compares its screenshot with
#       the frame of a headless run;
#     the README's test command (with QUILLMERE_REQUIRE_TESTROMS passed on when it is set);
#     packaging/runtime/test.sh (whose checks that a chroot cannot run skip);
#     scripts/sanitize.sh.
# - Shared with the root are download caches only (apt's .deb files, the pinned tarballs, the npm
#   tarballs), the compiler cache (ccache keys on file contents, so a missing header still fails)
#   and the fuzzing corpus: nothing built or installed. QUILLMERE_FRESH_COLD=1 gives the run empty
#   caches of its own instead, as a machine's very first run has.
# The mounts live in a private mount namespace and traps undo them; every process started there ends
# with its private PID namespace. Needs root.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
say() { printf 'fresh machine: %s\n' "$*" >&2; }
die() {
  say "FAILED: $*"
  exit 1
}
source "$top/scripts/progress.sh"

# ---- inside the private namespaces: mounts, the X server, the commands ----------------------------
if [ "${1:-}" = --inside ]; then
  run=$2 seconds=$3 ccache_dir=$4 corpus=$5
  mounted=()
  unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R -l "${mounted[i]}" 2>/dev/null || true; done
  }
  trap unmount_all EXIT
  bind() { # SOURCE TARGET [ro]
    mkdir -p "$2"
    mount --rbind "$1" "$2"
    mount --make-rslave "$2"
    mounted+=("$2")
    [ "${3:-}" != ro ] || mount -o remount,bind,ro "$2"
  }
  mount --make-rprivate /
  mount -t proc proc "$run/proc"
  mounted+=("$run/proc")
  bind /sys "$run/sys"
  bind /dev "$run/dev"
  bind "$ccache_dir" "$run/root/.cache/ccache"
  bind "$corpus" "$run/root/.cache/quillmere-sanitize-corpus"
  # The public test ROMs and the games beside the repository, where the suite looks for them.
  if [ -d "$top/../shared" ]; then bind "$top/../shared" "$run/root/shared" ro; fi

  isolation=()
  in_root() { # [VAR=VALUE...] COMMAND...: in the root, with a clean environment
    "${isolation[@]}" chroot "$run" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      TERM="${TERM:-dumb}" "$@"
  }
  # The same without a network but the loopback one. The run command has fetched everything by then;
  # and the X servers that the tests start can take no display of the machine's own (X clients reach
  # a display through its abstract socket, which belongs to the network namespace).
  offline() { # COMMAND...: in_root within runs so
    local isolation=(unshare --net sh -c 'ip link set lo up && exec "$@"' offline)
    "$@"
  }
  timed() { # NAME COMMAND...: runs it and says its wall and CPU time
    local TIMEFORMAT="fresh machine: $1 took %0R s wall, %0U s user + %0S s system CPU"
    shift
    time "$@"
  }
  # The commands exactly as the README gives them.
  readme_command() { grep -m1 -E "^    bash scripts/$1( |$)" "$top/README.md" | sed 's/^ *//'; }
  run_command=$(readme_command run.sh)
  test_command=$(readme_command test.sh)
  [ -n "$run_command" ] && [ -n "$test_command" ] || die "the README's run and test commands are not found"

  # The X server of the desktop the program is started from. Its socket is reached from the root
  # through the shared network namespace (X clients try the abstract socket first).
  exec 8< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>"$run.xvfb.log")
  read -r -t 60 display <&8 || die "Xvfb did not start: $(cat "$run.xvfb.log")"
  say "the README's run command, with --frames (display :$display): $run_command"
  frames=300
  timed "the run command" in_root DISPLAY=":$display" bash -c "cd /root/quillmere && $run_command \
    --window 960x640 --frames $frames --mute --screenshot /root/window.bmp" ||
    die "the README's run command failed"
  in_root bash -c "cd /root/quillmere && build/src/main/quillmere --headless --game build/tests/cart/standin.gba \
    --frames $frames --dump-frame /root/frame.bmp" || die "the headless run failed"
  in_root /usr/bin/python3 -c '
import sys
from PIL import Image, ImageChops
shot, frame = (Image.open(f).convert("RGB") for f in sys.argv[1:3])
wanted = (frame.width * 4, frame.height * 4)
if shot.size != wanted:
    sys.exit("the screenshot is %dx%d, not %dx%d" % (*shot.size, *wanted))
differing = sum(ImageChops.difference(shot, frame.resize(wanted, Image.NEAREST)).convert("L").point(
    lambda v: v > 0 and 255).histogram()[255:])
if differing:
    sys.exit("%d pixels of the window differ from the headless frame scaled four times" % differing)
print("fresh machine: the window shows the headless frame, scaled four times")
' /root/window.bmp /root/frame.bmp || die "the window does not show the game's frame"

  say "the README's test command: $test_command"
  require=()
  [ -z "${QUILLMERE_REQUIRE_TESTROMS:-}" ] || require=(QUILLMERE_REQUIRE_TESTROMS="$QUILLMERE_REQUIRE_TESTROMS")
  timed "the test command" offline in_root "${require[@]}" bash -c "cd /root/quillmere && $test_command" ||
    die "the README's test command failed"

  # The AppImage runtime's checks in a sandbox, where those that need what a chroot lacks must skip.
  say "the AppImage runtime's checks: bash packaging/runtime/test.sh"
  in_root bash -c "cd /root/quillmere && bash packaging/runtime/test.sh" || die "the runtime's checks failed"

  [ "$seconds" != none ] || exit 0
  say "the sanitizer pass: bash scripts/sanitize.sh $seconds"
  timed "the sanitizer pass" offline in_root bash -c "cd /root/quillmere && bash scripts/sanitize.sh $seconds" ||
    die "the sanitizer pass failed"
  exit 0
fi

# ---- on the host: the pristine root, its fresh copy, the caches -----------------------------------
seconds=${1:-60}
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts)"
cache=${QUILLMERE_FRESH_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-fresh}
mkdir -p "$cache"
install_debian_packages "$cache/host-apt-get.log" debootstrap xvfb

root=$cache/bookworm
made_from="debootstrap bookworm, standard variant, with git ca-certificates"
if [ "$(cat "$root.made" 2>/dev/null)" != "$made_from" ]; then
  mirror=$(debian_mirror)
  [ -n "$mirror" ] || die "no Debian mirror found in /etc/apt"
  rm -rf --one-file-system "$root" "$root.partial"
  mkdir -p "$cache/debootstrap-debs"
  say "making a pristine Debian 12 root with debootstrap (about a minute)"
  : >"$cache/debootstrap.log"
  debootstrap --include=git,ca-certificates --cache-dir="$cache/debootstrap-debs" bookworm "$root.partial" "$mirror" 2>&1 |
    show_progress debootstrap "$cache/debootstrap.log" || failed_step "$cache/debootstrap.log" "debootstrap could not make the root"
  mv "$root.partial" "$root"
  echo "$made_from" >"$root.made"
fi

# A fresh copy for this run, removed again whatever happens (never across a mount point). Each run
# holds a lock on its copy; the copies of runs that were killed are removed here.
remove_run() { # COPY
  if grep -qF " $1/" /proc/mounts; then umount -R -l "$1"/* 2>/dev/null || true; fi
  rm -rf --one-file-system "$1" "$1.cold" "$1.xvfb.log"
}
for old in "$cache"/run.*.lock; do
  [ -e "$old" ] || continue
  (flock -n 9 && remove_run "${old%.lock}" && rm -f "$old") 9<"$old" || true
done
run=$(mktemp -d "$cache/run.XXXXXX")
exec 7>"$run.lock"
flock 7
trap 'remove_run "$run"; rm -f "$run.lock"' EXIT
say "copying the pristine root"
cp -a "$root/." "$run/"
# A throwaway root needs no fsync after every file dpkg unpacks (Debian's build chroots do the same).
echo force-unsafe-io >"$run/etc/dpkg/dpkg.cfg.d/throwaway-root"
if [ -s /etc/ssl/certs/ca-certificates.crt ]; then
  cp /etc/ssl/certs/ca-certificates.crt "$run/usr/local/share/ca-certificates/host-trusted.crt"
  chroot "$run" /usr/sbin/update-ca-certificates >/dev/null 2>&1 || die "the host's CA certificates could not be added"
fi
say "cloning $(git -C "$top" rev-parse --short HEAD) into the root (what is not committed is not checked)"
git clone -q "$top" "$run/root/quillmere"
git -C "$run/root/quillmere" checkout -q --detach "$(git -C "$top" rev-parse HEAD)"

if [ -n "${QUILLMERE_FRESH_COLD:-}" ]; then
  cold=$run.cold
  archives=$cold/apt-archives downloads=$cold/downloads ccache_dir=$cold/ccache corpus=$cold/corpus
  say "cold: empty download and compiler caches"
else
  archives=$cache/apt-archives downloads=$cache/downloads corpus=${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-sanitize-corpus
  ccache_dir=$( (command -v ccache >/dev/null && ccache -k cache_dir) || echo "${XDG_CACHE_HOME:-$HOME/.cache}/ccache")
fi
mkdir -p "$archives" "$downloads" "$ccache_dir" "$corpus"
# The downloaded files go in and out as hard links, so runs at the same time never write into one
# folder (apt locks its archive folder) and the root sees only files, not the cache itself.
root_archives=$run/var/cache/apt/archives root_downloads=$run/root/.cache/quillmere-deps/downloads
link_files() { # FROM TO PATTERN: hard links of the files FROM holds (never apt's lock) in TO
  find "$1" -maxdepth 1 -type f -name "$3" -exec cp -aln -t "$2" {} + 2>/dev/null || true
}
mkdir -p "$root_archives" "$root_downloads"
link_files "$archives" "$root_archives" '*.deb'
link_files "$downloads" "$root_downloads" '*'
keep_downloads() {
  link_files "$root_archives" "$archives" '*.deb'
  link_files "$root_downloads" "$downloads" '*'
}
status=0
unshare --mount --pid --fork --propagation private \
  bash "${BASH_SOURCE[0]}" --inside "$run" "$seconds" "$ccache_dir" "$corpus" || status=$?
keep_downloads
[ $status -eq 0 ] || exit $status
say "passed"
