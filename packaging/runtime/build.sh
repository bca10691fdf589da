#!/usr/bin/env bash
# Builds the AppImage runtime: bash packaging/runtime/build.sh OUTPUT
# The runtime links squashfuse, libfuse3 and the decompressors statically (Debian's static archives),
# so it needs only the C library and, to mount, the system's fusermount3. The "AI" 2 marker of a
# type-2 AppImage goes into bytes 8-10 of the ELF header. An AppImage is then
#   cat OUTPUT image.squashfs > X.AppImage && chmod +x X.AppImage
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:?usage: build.sh OUTPUT}

say() { printf 'runtime build: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

source "$here/../../scripts/progress.sh"
install_debian_packages "${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-runtime-apt-get.log" \
  gcc libc6-dev libsquashfuse-dev libfuse3-dev libzstd-dev liblzma-dev liblz4-dev zlib1g-dev

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# LZO (GPL) is left out on purpose: image.c refuses LZO images and stands in for its one function.
static_libs=(-l:libsquashfuse_ll.a -l:libfuse3.a -l:libzstd.a -l:liblzma.a -l:liblz4.a -l:libz.a)
${CC:-cc} -std=c11 -O2 -Wall -Wextra -D_FILE_OFFSET_BITS=64 -pthread -s \
  -o "$work/runtime" "$here"/image.c "$here"/mount.c "$here"/extract.c "$here"/run.c "$here"/main.c \
  "${static_libs[@]}"

# The image will be found where the section header table ends: that must be the end of the file.
field() { od -An -j"$1" -N"$2" -tu"$2" "$work/runtime" | tr -d ' '; } # offset, size (little-endian host)
shoff=$(field 40 8) shentsize=$(field 58 2) shnum=$(field 60 2)
size=$(stat -c %s "$work/runtime")
[ $((shoff + shentsize * shnum)) -eq "$size" ] || die "the section header table does not end the file"

printf 'AI\002' | dd of="$work/runtime" bs=1 seek=8 conv=notrunc status=none
mkdir -p "$(dirname "$out")"
install -m 0755 "$work/runtime" "$out"
say "wrote $out ($size bytes)"
