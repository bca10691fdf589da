#!/usr/bin/env python3
"""Writes copies of the real homebrew games that an unpinned build accepts: the supported cartridge's
header at 0xA0-0xBF and its 16 MiB size (padded with 0xFF, as an unused cartridge reads). The games
themselves are never changed, and the copies go to a folder outside the repository.

    bench/prepare_real_games.py <games folder> <output folder>

Prints the path of every copy written, one a line."""
import pathlib
import sys

SUPPORTED_SIZE = 16 << 20


def supported_header():
    # Title, game code and maker, the fixed 0x96, then zeros up to the complement byte at 0xBD.
    head = bytearray(b"KESTRELGLENX" + b"K7QE" + b"01" + bytes([0x96]) + bytes(10))
    complement = (-sum(head) - 0x19) & 0xFF
    return bytes(head) + bytes([complement, 0, 0])


def prepare(game, out_dir):
    image = bytearray(game.read_bytes())
    if len(image) > SUPPORTED_SIZE:
        raise SystemExit(f"{game}: larger than 16 MiB")
    image += b"\xff" * (SUPPORTED_SIZE - len(image))
    image[0xA0:0xC0] = supported_header()
    copy = out_dir / game.name
    copy.write_bytes(image)
    return copy


def main():
    games, out_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out_dir.mkdir(parents=True, exist_ok=True)
    for game in sorted(games.glob("*.gba")):
        print(prepare(game, out_dir))


if __name__ == "__main__":
    main()
