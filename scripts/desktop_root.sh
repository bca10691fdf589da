#!/usr/bin/env bash
# Makes (once) a minimal Debian 12 root that stands for a player's plain desktop: debootstrap's
# minbase variant plus only what a desktop session has (graphics, sound and font client libraries,
# GLib, the CA certificates), with FUSE 3 and Xvfb for the test. No compiler, no -dev package, no SDL3.
# Prints the root's path. The root is cached outside the repository and rebuilt when the list changes.
# Usage: bash scripts/desktop_root.sh          (as root; needs the Debian mirror of /etc/apt)
set -euo pipefail

cache=${QUILLMERE_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-deps}
root=$cache/bookworm-minbase

# What a desktop has. Chosen to match the libraries a GNOME, KDE or Xfce session brings along; the
# AppImage bundles whatever it needs beyond these.
desktop_packages=(
  libgl1 libegl1 libgl1-mesa-dri libglx-mesa0 libgbm1 libvulkan1   # OpenGL/Vulkan and their drivers
  libx11-6 libx11-xcb1 libxext6 libxcursor1 libxi6 libxrandr2 libxss1 libxfixes3 libxtst6 libxkbcommon0
  libwayland-client0 libwayland-cursor0 libwayland-egl1 libdecor-0-0 # Wayland
  libasound2 libpulse0                                               # sound clients
  libdbus-1-3 libudev1 libglib2.0-0 libgcrypt20                      # session bus, devices, GLib
  fontconfig fonts-dejavu-core ca-certificates                       # fonts, trusted certificates
  xdg-utils                                                          # opens folders and links
)
test_packages=(fuse3 xvfb xauth)

say() { printf 'desktop_root: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }
[ "$(id -u)" -eq 0 ] || die "run this as root (debootstrap and chroot need it)"

wanted="bookworm minbase ${desktop_packages[*]} ${test_packages[*]}"
if [ -f "$root/.quillmere-root" ] && [ "$(cat "$root/.quillmere-root")" = "$wanted" ]; then
  printf '%s\n' "$root"
  exit 0
fi

command -v debootstrap >/dev/null || {
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >/dev/null
}

# The mirror comes from the machine's own apt configuration (deb822 or one-line form).
mirror=$(awk '/^URIs:/ {u=$2} /^Suites:/ && / bookworm( |$)/ && u {print u; exit}' \
         /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
           awk '$1=="deb" { for (i=2;i<=NF;i++) if ($i !~ /^\[/ && $i !~ /\]$/) { if ($(i+1) ~ /^bookworm$/) {print $i; exit} else break } }')
fi
[ -n "$mirror" ] || die "no Debian bookworm mirror found in /etc/apt"

say "making a minimal Debian 12 root in $root (a few minutes, once)"
mkdir -p "$cache"
building=$root.building
rm -rf "$building"
include=$(IFS=,; echo "${desktop_packages[*]},${test_packages[*]}")
debootstrap --variant=minbase --include="$include" bookworm "$building" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
  die "debootstrap failed; see $cache/debootstrap.log"
chroot "$building" apt-get clean
# A developer package sneaking in through a dependency would hide a missing bundled library.
if chroot "$building" dpkg-query -W -f='${Package}\n' | grep -E -- '-dev$|^(gcc|g\+\+|cpp|clang)(-[0-9]+)?$|^libsdl3' >&2; then
  die "the desktop root has build packages in it"
fi
printf '%s' "$wanted" >"$building/.quillmere-root"
rm -rf "$root"
mv "$building" "$root"
printf '%s\n' "$root"
