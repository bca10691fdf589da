#!/usr/bin/env bash
# Lays out every C and C++ file of the tree with .clang-format. With --check it changes nothing,
# lists the files whose layout differs and fails if there are any.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Debian names each version's binary too; the plain name is whichever version is the default.
default=clang-format
if command -v clang-format-14 >/dev/null; then default=clang-format-14; fi
tool=${CLANG_FORMAT:-$default}
command -v "$tool" >/dev/null || { echo "format: $tool not found (Debian package clang-format)" >&2; exit 1; }
# Other major versions lay some constructs out differently; the tree follows version 14.
major=$("$tool" --version | sed -nE 's/.* version ([0-9]+)\..*/\1/p')
if [ "$major" != 14 ]; then
  echo "format: the tree is laid out by clang-format 14, and $tool is version ${major:-unknown}" >&2
  exit 1
fi

mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp')
if [ "${1:-}" != --check ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$(nproc)" "$tool" -i
  exit 0
fi

# shellcheck disable=SC2016  # the inner shell expands $0 and $f
mapfile -t differ < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 32 -P "$(nproc)" sh -c 'for f; do "$0" "$f" | cmp -s - "$f" || echo "$f"; done' "$tool" | sort)
if [ ${#differ[@]} -gt 0 ]; then
  echo "format: ${#differ[@]} of ${#files[@]} files differ from .clang-format (bash scripts/format.sh lays them out):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files laid out as .clang-format says"
