#!/usr/bin/env bash
# Makes a release: builds Quillmere (through build.sh, so QUILLMERE_BUILD_DIR is honoured and an
# existing Release build is reused), lays out the AppDir, packs it into a type-2 AppImage and writes
# into the output folder (default dist/):
#   Quillmere-<version>-Linux-x64.AppImage   the program for any current x86-64 Linux desktop
#   SHA256SUMS.txt                           its checksum, in sha256sum's format (the updater reads it)
#   SHA256SUMS.txt.sig                       the checksum file's Ed25519 signature (src/update/signature.h)
#   release.json                             the release as GitHub's release API describes it
# Usage: bash scripts/package.sh (--sign-key FILE | --unsigned) [--base-url URL] [--notes FILE] [--out DIR]
#   --sign-key  the Ed25519 private key (PEM) that signs SHA256SUMS.txt; its public key must be one of
#               those built into the program (QUILLMERE_UPDATE_KEY, QUILLMERE_UPDATE_NEXT_KEY)
#   --unsigned  no signature, for a local test release only: a program with keys built in refuses it
#   --base-url  where the assets will be downloadable (default: the GitHub release of the version)
#   --notes     the release notes, Markdown (default: packaging/release-notes.md)
#   --out       the output folder (default: dist)
# QUILLMERE_VERSION=1.2.3 builds that version instead of the project's (for test releases); only the
# files that show the version are recompiled. QUILLMERE_UPDATE_KEY and QUILLMERE_UPDATE_NEXT_KEY (64
# hexadecimal digits each) are the public keys built in, through scripts/build.sh.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${QUILLMERE_BUILD_DIR:-$top/build}
out=$top/dist
notes=$top/packaging/release-notes.md
base_url=""
sign_key=""
unsigned=0

say() { printf 'package: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

while [ $# -gt 0 ]; do
  case $1 in
    --base-url) base_url=${2:?--base-url needs a URL}; shift 2 ;;
    --notes) notes=${2:?--notes needs a file}; shift 2 ;;
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --sign-key) sign_key=${2:?--sign-key needs the private key file}; shift 2 ;;
    --unsigned) unsigned=1; shift ;;
    *) die "unknown option $1 (see the top of this script)" ;;
  esac
done
[ -f "$notes" ] || die "no release notes at $notes"
# An unsigned release has to be asked for: a public one is always signed.
if [ -z "$sign_key" ] && [ "$unsigned" -eq 0 ]; then
  die "a release is signed: give --sign-key FILE (the Ed25519 private key), or --unsigned for a local test release"
fi
[ -z "$sign_key" ] || [ "$unsigned" -eq 0 ] || die "--sign-key and --unsigned exclude each other"

# ---- tools -----------------------------------------------------------------------------------
tools=(squashfs-tools desktop-file-utils appstream patchelf file openssl)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || die "run this as root to install: ${missing[*]}"
  say "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null ||
    { DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null; }
fi

# ---- the signing key -------------------------------------------------------------------------
if [ -n "$sign_key" ]; then
  [ -r "$sign_key" ] || die "can't read the signing key $sign_key"
  # An Ed25519 public key in DER is a fixed 12-byte header and the 32 bytes of the key. openssl asks
  # for the passphrase of a protected key (here and when signing).
  sign_der=$(openssl pkey -in "$sign_key" -pubout -outform DER | od -An -v -tx1 | tr -d ' \n') || true
  [ "${sign_der:0:24}" = 302a300506032b6570032100 ] && [ ${#sign_der} -eq 88 ] ||
    die "$sign_key is not an Ed25519 private key (make one with: openssl genpkey -algorithm ed25519)"
  sign_public=${sign_der:24}
  sign_id=$(/usr/bin/python3 -c 'import hashlib, sys; print(hashlib.sha256(bytes.fromhex(sys.argv[1])).hexdigest()[:16])' \
    "$sign_public")
fi

# ---- build -----------------------------------------------------------------------------------
bash "$top/scripts/build.sh" quillmere >&2
program=$build_dir/src/main/quillmere
version=$(sed -n 's/.*version = "\([0-9.]*\)".*/\1/p' "$build_dir/src/generated/build_version.h")
[ -n "$version" ] || die "could not read the version from the build"
owner=$(sed -n 's/^QUILLMERE_GITHUB_OWNER:STRING=//p' "$build_dir/CMakeCache.txt")
name=Quillmere-$version-Linux-x64.AppImage
built_in_keys=$(sed -n 's/.*_key = "\([0-9a-f]*\)".*/\1/p' "$build_dir/src/generated/build_update_keys.h")
if [ -n "$sign_key" ]; then
  [ -n "$built_in_keys" ] ||
    die "the program has no update key built in: set QUILLMERE_UPDATE_KEY to the signing key's public key"
  grep -qxF "$sign_public" <<<"$built_in_keys" ||
    die "$sign_key is not a key the program trusts (its public key is $sign_public; built in: $(echo $built_in_keys))"
fi
say "Quillmere $version${built_in_keys:+ (checks signatures)}"

# ---- the AppDir ------------------------------------------------------------------------------
appdir=$build_dir/package/Quillmere.AppDir
rm -rf "$appdir"
mkdir -p "$appdir/usr/bin" "$appdir/usr/lib" "$appdir/usr/share/applications" "$appdir/usr/share/metainfo" \
         "$appdir/usr/share/icons/hicolor/256x256/apps" "$appdir/usr/share/icons/hicolor/scalable/apps" \
         "$appdir/usr/share/licenses/quillmere"
install -m 755 "$program" "$appdir/usr/bin/quillmere"
strip --strip-unneeded "$appdir/usr/bin/quillmere"

# Libraries: what the program needs, following each library's own needs, except what every desktop
# has and must provide itself: the C library and the C++ runtime, graphics drivers (GL, EGL, Vulkan,
# DRM), the X11 and Wayland clients, the sound clients, fontconfig and friends, the system's own GLib
# and D-Bus (their modules and services belong to the running desktop) and the base libraries every
# systemd-based system carries. SDL loads most of those at run time anyway. Their own needs are
# theirs: a library behind an excluded one is not followed.
excluded='^(ld-linux.*|libc|libm|libdl|libpthread|librt|libresolv|libutil|libanl|libmvec|libnss_.*|libstdc\+\+|libgcc_s'
excluded+='|libGL.*|libEGL|libOpenGL|libvulkan|libdrm|libgbm|libglapi'
excluded+='|libX.*|libxcb.*|libxkbcommon.*|libwayland-.*|libdecor-.*'
excluded+='|libasound|libpulse.*|libjack|libpipewire-.*'
excluded+='|libfontconfig|libfreetype|libharfbuzz|libexpat'
excluded+='|libglib-2\.0|libgobject-2\.0|libgio-2\.0|libgmodule-2\.0|libdbus-1|libudev|libsystemd|libusb-1\.0'
excluded+='|libz|libzstd|liblzma|libbz2|libffi|libgcrypt|libgpg-error|libcom_err|libuuid|libcap'
excluded+='|libselinux|libpcre2-8|libmount|libblkid)\.so'
declare -A where=()
while read -r soname path; do where[$soname]=$path; done < <(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// {print $1, $3}')
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
bundled=()
queue=($(needed "$program"))
while [ ${#queue[@]} -gt 0 ]; do
  soname=${queue[0]}; queue=("${queue[@]:1}")
  if printf '%s\n' "$soname" | grep -Eq "$excluded"; then continue; fi
  [ -e "$appdir/usr/lib/$soname" ] && continue
  path=${where[$soname]:-}
  [ -n "$path" ] && [ -f "$path" ] || die "the program needs $soname, which is not on this machine"
  install -m 644 "$(readlink -f "$path")" "$appdir/usr/lib/$soname"
  bundled+=("$soname")
  queue+=($(needed "$appdir/usr/lib/$soname"))
  patchelf --set-rpath '$ORIGIN' "$appdir/usr/lib/$soname"
  strip --strip-unneeded "$appdir/usr/lib/$soname"
done
# SDL opens libXi (the X Input extension) by name once a window is on X11, and on a desktop without
# it calls through a null pointer. It is small and needs only libX11 and libXext, which every X
# desktop has, so the image carries it; SDL finds it beside itself.
for soname in libXi.so.6; do
  where[$soname]=$(ldconfig -p | awk -v name="$soname" '$1 == name && /x86-64/ {print $NF; exit}')
  [ -n "${where[$soname]}" ] || die "$soname is not on this machine (Debian package libxi6)"
  install -m 644 "$(readlink -f "${where[$soname]}")" "$appdir/usr/lib/$soname"
  bundled+=("$soname")
  strip --strip-unneeded "$appdir/usr/lib/$soname"
done
patchelf --set-rpath '$ORIGIN/../lib' "$appdir/usr/bin/quillmere"
say "bundled: ${bundled[*]}"

# Licences: the program's own, the notices it embeds, and the copyright file of each bundled
# library's Debian package (SDL3 comes from the bootstrap's source tree).
install -m 644 "$top/LICENSE" "$appdir/usr/share/licenses/quillmere/LICENSE"
install -m 644 "$top/assets/licenses/"*.txt "$appdir/usr/share/licenses/quillmere/"
deps_dir=${QUILLMERE_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-deps}
for soname in "${bundled[@]}"; do
  real=$(readlink -f "${where[$soname]}")
  # Merged /usr: a package may have registered the file under /lib.
  if package=$({ dpkg-query -S "$real" || dpkg-query -S "${real#/usr}"; } 2>/dev/null | head -n1 | cut -d: -f1) &&
     [ -n "$package" ]; then
    package=${package%%,*}
    mkdir -p "$appdir/usr/share/licenses/$package"
    cp "/usr/share/doc/$package/copyright" "$appdir/usr/share/licenses/$package/copyright"
    # The About page and --licenses name every library the image carries.
    tr '\n' ' ' <"$top/assets/licenses/third-party.txt" | tr -s ' ' | grep -Eq "Debian packages? ([a-z0-9.+-]+, )*$package[,)]" ||
      die "$soname (Debian package $package) is bundled but assets/licenses/third-party.txt has no section for it"
  elif [[ $soname == libSDL3.so* ]]; then
    mkdir -p "$appdir/usr/share/licenses/SDL3"
    cp "$(ls -d "$deps_dir"/src/sdl3-*/LICENSE.txt | head -n1)" "$appdir/usr/share/licenses/SDL3/LICENSE.txt"
  else
    die "no licence found for the bundled $soname"
  fi
done

# Desktop integration: the entry, the icons and the AppStream description.
metainfo_id=io.github.quillmere_project.quillmere
install -m 644 "$top/packaging/appdir/quillmere.desktop" "$appdir/usr/share/applications/quillmere.desktop"
install -m 644 "$top/packaging/appdir/quillmere.svg" "$appdir/usr/share/icons/hicolor/scalable/apps/quillmere.svg"
/usr/bin/python3 "$top/packaging/make_icon_png.py" "$appdir/usr/share/icons/hicolor/256x256/apps/quillmere.png" 256
release_date=$(git -C "$top" log -1 --format=%cs 2>/dev/null || date -u +%F)
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$release_date/" -e "s/@OWNER@/$owner/g" \
    "$top/packaging/appdir/quillmere.metainfo.xml.in" >"$appdir/usr/share/metainfo/$metainfo_id.metainfo.xml"
ln -s usr/share/applications/quillmere.desktop "$appdir/quillmere.desktop"
ln -s usr/share/icons/hicolor/256x256/apps/quillmere.png "$appdir/quillmere.png"
ln -s quillmere.png "$appdir/.DirIcon"
ln -s usr/bin/quillmere "$appdir/AppRun"
desktop-file-validate "$appdir/usr/share/applications/quillmere.desktop" || die "the desktop entry is not valid"
appstreamcli validate --no-net --pedantic "$appdir/usr/share/metainfo/$metainfo_id.metainfo.xml" >&2 ||
  die "the AppStream metainfo is not valid"

# ---- the AppImage: our runtime, then the SquashFS image --------------------------------------
runtime=$build_dir/package/runtime
[ -f "$top/packaging/runtime/build.sh" ] || die "the AppImage runtime (packaging/runtime) is missing"
bash "$top/packaging/runtime/build.sh" "$runtime" >&2
image=$build_dir/package/image.squashfs
rm -f "$image"
# SquashFS's own 128 KiB blocks: the dynamic loader reads the libraries piecemeal through FUSE, and
# 1 MiB blocks made it decompress far more than it read (0.4 s more to the first frame, for 4% less).
mksquashfs "$appdir" "$image" -root-owned -noappend -no-xattrs -comp zstd -Xcompression-level 19 \
  -quiet -no-progress >&2
mkdir -p "$out"
rm -f "$out"/Quillmere-*-Linux-x64.AppImage "$out/SHA256SUMS.txt" "$out/SHA256SUMS.txt.sig" "$out/release.json"
cat "$runtime" "$image" >"$out/$name.part"
chmod 755 "$out/$name.part"
mv "$out/$name.part" "$out/$name"

# ---- release files ---------------------------------------------------------------------------
(cd "$out" && sha256sum "$name" >SHA256SUMS.txt)
if [ -n "$sign_key" ]; then
  # "ed25519 <key id> <signature>": the id is the first 16 hexadecimal digits of the SHA-256 of the
  # 32-byte public key, the signature (of the file's exact bytes) in base64.
  signature=$(openssl pkeyutl -sign -inkey "$sign_key" -rawin -in "$out/SHA256SUMS.txt" | base64 -w0)
  [ ${#signature} -eq 88 ] || die "openssl did not make an Ed25519 signature"
  printf 'ed25519 %s %s\n' "$sign_id" "$signature" >"$out/SHA256SUMS.txt.sig"
fi
tag=v$version
[ -n "$base_url" ] || base_url=https://github.com/$owner/Quillmere/releases/download/$tag
/usr/bin/python3 - "$out" "$name" "$tag" "$base_url" "https://github.com/$owner/Quillmere/releases/tag/$tag" \
  "$notes" <<'PY'
import hashlib, json, os, sys
out, name, tag, base, page, notes = sys.argv[1:7]
def asset(file):
    path = os.path.join(out, file)
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    return {"name": file, "size": os.path.getsize(path), "digest": "sha256:" + digest,
            "content_type": "application/octet-stream", "state": "uploaded",
            "browser_download_url": base.rstrip("/") + "/" + file}
with open(notes, encoding="utf-8") as f:
    body = f.read()
files = [f for f in (name, "SHA256SUMS.txt", "SHA256SUMS.txt.sig") if os.path.exists(os.path.join(out, f))]
release = {"tag_name": tag, "name": "Quillmere " + tag[1:], "body": body, "html_url": page,
           "draft": False, "prerelease": False, "assets": [asset(file) for file in files]}
with open(os.path.join(out, "release.json"), "w", encoding="utf-8") as f:
    json.dump(release, f, indent=2)
    f.write("\n")
PY
say "wrote $out/$name ($(stat -c %s "$out/$name") bytes), SHA256SUMS.txt${sign_key:+, SHA256SUMS.txt.sig} and release.json"
