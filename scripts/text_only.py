#!/usr/bin/env python3
"""Fails when the repository tracks a file that is not text: test ROMs and build outputs stay out,
cartridges are built from their sources and fuzz inputs are kept in their text form
(scripts/fuzz_inputs.py). Text is UTF-8 with no control byte but tab, line feed, carriage return
and form feed."""
import re
import subprocess
import sys

CONTROL = re.compile("[\x00-\x08\x0b\x0e-\x1f\x7f]")


def not_text(path: str) -> bool:
    with open(path, "rb") as f:
        data = f.read()
    try:
        return CONTROL.search(data.decode("utf-8")) is not None
    except UnicodeDecodeError:
        return True


def main() -> None:
    listed = subprocess.run(["git", "ls-files", "-z"], check=True, capture_output=True).stdout
    files = [p for p in listed.decode("utf-8", "surrogateescape").split("\0") if p]
    bad = [p for p in files if not_text(p)]
    if bad:
        print(f"text_only: {len(bad)} tracked files are not text:", *bad, sep="\n  ", file=sys.stderr)
        sys.exit(1)
    print(f"text_only: all {len(files)} tracked files are text")


if __name__ == "__main__":
    main()
