#!/usr/bin/env bash
# Sets up a Debian machine to build and test Quillmere:
#  1. installs the Debian packages listed in scripts/debian-packages.txt (as root, or through sudo);
#  2. provides SDL3, Dear ImGui and rcheevos: the system's own packages when they are new enough,
#     otherwise the upstream tarballs of Debian's later source packages, or a binary package of
#     Debian's later suites unpacked without installing it (scripts/deps.lock), checked against their
#     pinned SHA-256 and built or unpacked into a cache folder outside the repository;
#  3. fetches the interface fonts (DM Sans, Lucide icons) from their npm packages, checked against
#     their pinned SHA-256, and cuts the icon font down to the icons the interface uses;
#  4. writes "$QUILLMERE_DEPS_DIR/deps.cmake", which the CMake build reads.
# A second run finds everything in the cache and returns within seconds.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
deps_dir=${QUILLMERE_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-deps}
jobs=$(nproc 2>/dev/null || echo 2)

say() { printf 'bootstrap: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

if [ "$(id -u)" -eq 0 ]; then sudo=""; else
  command -v sudo >/dev/null || die "run this as root or install sudo"
  sudo="sudo"
fi

mkdir -p "$deps_dir"

# ---- 1. Debian packages -------------------------------------------------------------------------
source "$here/progress.sh"
mapfile -t packages < <(grep -v '^\s*#' "$here/debian-packages.txt" | tr -s ' \t' '\n' | grep -v '^$')
install_debian_packages "$deps_dir/apt-get.log" "${packages[@]}"

# ---- 2. Source packages from Debian's later suites ---------------------------------------------
apt_dir="$deps_dir/apt"
apt_opts=(-o "Dir::Etc=$apt_dir/etc" -o "Dir::Etc::sourcelist=$apt_dir/etc/sources.list"
          -o "Dir::Etc::sourceparts=$apt_dir/etc/sources.list.d" -o "Dir::State::Lists=$apt_dir/lists"
          -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1")
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")
# Every file taken from these indexes is checked against its pinned SHA-256, so an index past its
# Valid-Until date (a mirror kept as a snapshot) still serves to find it.
apt_opts+=(-o "Acquire::Check-Valid-Until=false")
newer_suites="trixie sid"
apt_ready=0

prepare_private_apt() {
  [ "$apt_ready" -eq 1 ] && return
  local mirror suite
  mirror=$(debian_mirror)
  [ -n "$mirror" ] || die "no Debian mirror found in /etc/apt; cannot fetch source packages"
  mkdir -p "$apt_dir/etc/sources.list.d" "$apt_dir/etc/preferences.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/etc/sources.list"
  for suite in $newer_suites; do
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" >> "$apt_dir/etc/sources.list"
    echo "deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" >> "$apt_dir/etc/sources.list"
  done
  say "reading the source indexes of: $newer_suites"
  : >"$apt_dir/update.log"
  apt-get "${apt_opts[@]}" -o APT::Status-Fd=1 update -q 2>&1 | show_progress "reading the source indexes" "$apt_dir/update.log" ||
    say "some source indexes could not be read (see $apt_dir/update.log)"
  apt_ready=1
}

offered_versions() { # source package -> versions the archive offers, one a line
  apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}'
}

# unpack_download FILE DEST: unpacks a file of $deps_dir/downloads beside the others under a name of
# its own, then moves it into place, so a build of another checkout that uses an earlier version
# never sees a half-written folder.
unpack_download() {
  local file=$1 dest=$2
  rm -rf "$dest" "$dest.partial"; mkdir -p "$dest.partial"
  if [[ $file == *.deb ]]; then dpkg-deb -x "$deps_dir/downloads/$file" "$dest.partial"
  else tar -xf "$deps_dir/downloads/$file" -C "$dest.partial" --strip-components=1; fi
  touch "$dest.partial/.unpacked"
  mv "$dest.partial" "$dest"
}

# fetch_source NAME -> sets fetched_dir to the unpacked source of the first offered known version
fetch_source() {
  local name=$1 line pkg ver file sum tried="" uri dest work
  while read -r n pkg ver file sum; do
    [ "$n" = "$name" ] || continue
    tried="$tried $pkg $ver;"
    dest="$deps_dir/src/$name-$ver"
    if [ -f "$dest/.unpacked" ]; then fetched_dir=$dest; return 0; fi
    # A download kept from before (a shared download cache) needs no archive when it matches its pin.
    if echo "$sum  $deps_dir/downloads/$file" | sha256sum -c --quiet - >/dev/null 2>&1; then
      unpack_download "$file" "$dest"; fetched_dir=$dest; return 0
    fi
    prepare_private_apt
    if [[ $file == *.deb ]]; then
      # A binary package: apt names it only when the file is not in the current folder yet.
      work=$(mktemp -d)
      uri=$(cd "$work" && apt-get "${apt_opts[@]}" -o Dir::State::status=/dev/null download --print-uris -q \
              "$pkg=$ver" 2>/dev/null | awk -v f="$file" '$2==f {gsub(/\x27/, "", $1); print $1; exit}')
      rmdir "$work"
    else
      offered_versions "$pkg" | grep -qxF "$ver" || continue
      uri=$(apt-get "${apt_opts[@]}" source --print-uris -q "$pkg=$ver" 2>/dev/null |
            awk -v f="$file" '$2==f {gsub(/\x27/, "", $1); print $1; exit}')
    fi
    [ -n "$uri" ] || continue
    mkdir -p "$deps_dir/downloads"
    say "downloading $file"
    if ! /usr/lib/apt/apt-helper "${apt_opts[@]}" download-file "$uri" "$deps_dir/downloads/$file" "SHA256:$sum" >/dev/null 2>&1; then
      say "$file could not be downloaded or did not match its SHA-256; trying the next known version"
      rm -f "$deps_dir/downloads/$file"; continue
    fi
    echo "$sum  $deps_dir/downloads/$file" | sha256sum -c --quiet - || die "$file does not match its SHA-256"
    unpack_download "$file" "$dest"
    fetched_dir=$dest; return 0
  done < <(grep -v '^\s*#' "$here/deps.lock" | grep -v '^\s*$')
  die "none of the known versions of $name is offered by the archive (looked for:$tried); add a newer version with its SHA-256 to scripts/deps.lock"
}

# ---- SDL3 ----
sdl3_prefix=""
if pkg-config --atleast-version=3.2.0 sdl3 2>/dev/null; then
  say "using the system's SDL3 $(pkg-config --modversion sdl3)"
else
  candidate=$(apt-cache policy libsdl3-dev 2>/dev/null | awk '/Candidate:/ {print $2}')
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && dpkg --compare-versions "$candidate" ge 3.2.0; then
    say "installing the system's libsdl3-dev $candidate"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q libsdl3-dev >/dev/null
  else
    fetch_source sdl3; src=$fetched_dir
    sdl3_prefix="$src-install"
    if [ ! -f "$sdl3_prefix/.built" ]; then
      say "building SDL3 from $(basename "$src") on $jobs cores (about a minute on two; its progress follows)"
      rm -rf "$src-build" "$sdl3_prefix"
      progress_log=$src-build.log; : > "$progress_log"
      # ccache keys on the sources and the headers they read, so it may serve this build too.
      launcher=(); command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
      cmake -S "$src" -B "$src-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl3_prefix" "${launcher[@]}" \
            -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF 2>&1 |
        show_progress "configuring SDL3" "$progress_log" || failed_step "$progress_log" "SDL3 configuration failed"
      cmake --build "$src-build" -j "$jobs" 2>&1 | show_progress "building SDL3" "$progress_log" || failed_step "$progress_log" "SDL3 build failed"
      cmake --install "$src-build" >>"$progress_log" 2>&1 || failed_step "$progress_log" "SDL3 install failed"
      cp "$src/LICENSE.txt" "$sdl3_prefix/LICENSE.txt" 2>/dev/null || true
      touch "$sdl3_prefix/.built"
    fi
  fi
fi

# ---- Dear ImGui (compiled by the project's own build from these sources) ----
fetch_source imgui; imgui_src=$fetched_dir
[ -f "$imgui_src/backends/imgui_impl_sdlrenderer3.cpp" ] || die "the Dear ImGui sources at $imgui_src lack the SDL3 back ends"

# ---- rcheevos (a source tree compiled by the project's own build, or Debian's librcheevos-dev) ----
fetch_source rcheevos; rcheevos_src=$fetched_dir
[ -f "$rcheevos_src/include/rc_client.h" ] || [ -f "$rcheevos_src/usr/include/rcheevos/rc_client.h" ] ||
  die "the rcheevos files at $rcheevos_src lack rc_client.h"

# ---- 3. Interface fonts, from npm packages (the registry is npm's own configured one) ----
fonts_dir="$deps_dir/fonts"
# fetch_npm NAME -> sets fetched_dir to the unpacked npm package pinned in deps.lock
fetch_npm() {
  local name=$1 n pkg ver file sum dest work
  read -r n pkg ver file sum < <(grep -v '^\s*#' "$here/deps.lock" | awk -v n="$name" '$1==n {print; exit}')
  [ -n "${sum:-}" ] || die "deps.lock names no npm package for $name"
  dest="$deps_dir/src/$name-$ver"
  if [ ! -f "$dest/.unpacked" ]; then
    if ! echo "$sum  $deps_dir/downloads/$file" | sha256sum -c --quiet - >/dev/null 2>&1; then
      command -v npm >/dev/null || die "npm (the Debian package npm, in scripts/debian-packages.txt) is needed to fetch $pkg"
      mkdir -p "$deps_dir/downloads"
      work=$(mktemp -d)
      say "fetching the npm package $pkg@$ver"
      (cd "$work" && npm pack --loglevel=error "$pkg@$ver" >"$deps_dir/npm.log" 2>&1) ||
        failed_step "$deps_dir/npm.log" "npm could not fetch $pkg@$ver"
      mv "$work/$file" "$deps_dir/downloads/$file" || die "npm did not produce $file"
      rmdir "$work" 2>/dev/null || true
      echo "$sum  $deps_dir/downloads/$file" | sha256sum -c --quiet - || die "$file does not match its SHA-256"
    fi
    unpack_download "$file" "$dest"
  fi
  fetched_dir=$dest
}
# The marker names what the fonts were made from, so a new pin or a changed icon list rebuilds them.
fonts_stamp=$( (grep -E '^(dm-sans|lucide) ' "$here/deps.lock"; cat "$here/make_icon_font.py") | sha256sum | cut -c1-64)
if [ "$(cat "$fonts_dir/.built" 2>/dev/null)" != "$fonts_stamp" ]; then
  fetch_npm dm-sans; dm_sans=$fetched_dir
  fetch_npm lucide; lucide=$fetched_dir
  rm -rf "$fonts_dir"; mkdir -p "$fonts_dir"
  cp "$dm_sans/400Regular/DMSans_400Regular.ttf" "$fonts_dir/DMSans-Regular.ttf"
  cp "$dm_sans/600SemiBold/DMSans_600SemiBold.ttf" "$fonts_dir/DMSans-SemiBold.ttf"
  cp "$dm_sans/700Bold/DMSans_700Bold.ttf" "$fonts_dir/DMSans-Bold.ttf"
  # Debian's Python, which carries python3-fonttools (another python3 may come first on PATH).
  /usr/bin/python3 "$here/make_icon_font.py" "$lucide/font/lucide.ttf" "$lucide/font/codepoints.json" \
    "$fonts_dir/icons.ttf" 2>"$fonts_dir/icons.log" || die "the icon font could not be built; see $fonts_dir/icons.log"
  echo "$fonts_stamp" > "$fonts_dir/.built"
fi

# ---- 4. What the build reads ----
cat > "$deps_dir/deps.cmake.tmp" <<EOF
# Written by scripts/bootstrap.sh.
set(QUILLMERE_SDL3_PREFIX "$sdl3_prefix")
set(QUILLMERE_IMGUI_SOURCE "$imgui_src")
set(QUILLMERE_RCHEEVOS_SOURCE "$rcheevos_src")
EOF
mv "$deps_dir/deps.cmake.tmp" "$deps_dir/deps.cmake"
say "dependencies ready in $deps_dir"
