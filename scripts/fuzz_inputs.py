#!/usr/bin/env python3
"""The fuzz targets' saved inputs, kept as text in tests/fuzz/inputs/<target>/<name>.txt.

Most inputs hold bytes that are not text, so each is written in a small escaped form:
  - a line that starts with '#' is a comment;
  - line breaks are layout only: the byte 0x0A is written \\n;
  - \\\\ is a backslash, \\n \\r \\t the usual control bytes, \\xHH any byte;
  - \\{N} before a byte, escaped or not, is that byte N times over (long runs of 0x00 or 0xFF).

  fuzz_inputs.py decode SOURCE_DIR OUTPUT_DIR   writes each <name>.txt's bytes to OUTPUT_DIR/<name>
  fuzz_inputs.py encode FILE [COMMENT]          prints FILE in the text form (for a found case)
  fuzz_inputs.py selftest                       checks that encoding and decoding give back the bytes
"""
import os
import random
import re
import sys

SIMPLE = {ord("\\"): "\\\\", 0x0A: "\\n", 0x0D: "\\r", 0x09: "\\t"}
UNESCAPE = {text[1:].encode(): byte for byte, text in SIMPLE.items()}  # b"n" -> 0x0A
TOKEN = re.compile(rb"\\\{([0-9]+)\}|\\x([0-9A-Fa-f]{2})|\\(.)|(.)", re.S)
WIDTH = 100  # text columns before a line is broken
RUN = 8  # runs at least this long are written \{N} and the byte


class BadInput(ValueError):
    pass


def decode(text: bytes) -> bytes:
    out = bytearray()
    body = b"".join(line for line in text.splitlines() if not line.startswith(b"#"))
    pos = 0
    count = None  # a \{N} waiting for its byte
    while pos < len(body):
        m = TOKEN.match(body, pos)
        repeat, hex_byte, escaped, plain = m.groups()
        if repeat is not None:
            if count is not None:
                raise BadInput(f"two counts in a row at byte {pos}")
            count = int(repeat)
            pos = m.end()
            continue
        if hex_byte is not None:
            value = int(hex_byte, 16)
        elif escaped is not None:
            value = UNESCAPE.get(escaped)
            if value is None:
                raise BadInput(f"unknown escape \\{escaped.decode(errors='replace')} at byte {pos}")
        elif plain == b"\\":
            raise BadInput("the text ends inside an escape")
        else:
            value = plain[0]
        out += bytes([value]) * (1 if count is None else count)
        count = None
        pos = m.end()
    if count is not None:
        raise BadInput("the text ends after a count")
    return bytes(out)


def byte_text(b: int) -> str:
    if b in SIMPLE:
        return SIMPLE[b]
    return chr(b) if 0x20 <= b < 0x7F else f"\\x{b:02x}"


def tokens(data: bytes):
    """The text of each byte or run, and whether a line may break after it."""
    i = 0
    while i < len(data):
        b = data[i]
        run = 1
        while i + run < len(data) and data[i + run] == b:
            run += 1
        if run < RUN:
            run = 1
        yield (f"\\{{{run}}}" if run > 1 else "") + byte_text(b), b in (0x0A, 0xFF)
        i += run


def encode(data: bytes, comment: str = "") -> str:
    lines = [f"# {line}".rstrip() for line in comment.splitlines()]
    line = ""
    for text, break_after in tokens(data):
        if not line and text == "#":
            text = "\\x23"  # would start a comment
        if line and len(line) + len(text) > WIDTH:
            lines.append(line)
            line = "\\x23" if text == "#" else text
        else:
            line += text
        if break_after:
            lines.append(line)
            line = ""
    if line:
        lines.append(line)
    # An editor may trim trailing blanks; written as escapes, they survive.
    lines = [l[:-1] + "\\x20" if l.endswith(" ") and not l.startswith("#") else l for l in lines]
    return "\n".join(lines) + "\n"


def decode_folder(source: str, output: str) -> None:
    os.makedirs(output, exist_ok=True)
    wanted = {}
    for name in sorted(os.listdir(source)):
        if not name.endswith(".txt"):
            continue
        path = os.path.join(source, name)
        with open(path, "rb") as f:
            try:
                wanted[name[:-4]] = decode(f.read())
            except BadInput as error:
                sys.exit(f"fuzz_inputs: {path}: {error}")
    if not wanted:
        sys.exit(f"fuzz_inputs: no inputs in {source}")
    for name in os.listdir(output):  # inputs removed from the source go from the output too
        if name not in wanted:
            os.remove(os.path.join(output, name))
    for name, data in wanted.items():
        with open(os.path.join(output, name), "wb") as f:
            f.write(data)


def selftest() -> None:
    rng = random.Random(1)
    cases = [b"", b"#", b"\n#x", b"\\", b"\\x41", b"\xff{3}", b"\\{3}", b"#{5}", b" \n{5}", b"  \n ", b"\xff" * 8191,
             bytes(range(256)), b"x" * 250, b"{\"A\": 1}\xff\x01{\"B\": 2}"]
    cases += [bytes(rng.randrange(256) for _ in range(rng.randrange(400))) for _ in range(300)]
    cases += [bytes(rng.choice(b"\x00\xff#{}5\\ \nab") for _ in range(rng.randrange(400))) for _ in range(300)]
    for data in cases:
        text = encode(data, "a comment\nover two lines")
        assert all(len(l) <= WIDTH + 8 for l in text.splitlines()), text
        assert decode(text.encode()) == data, (data, text)
    for bad in (b"\\q", b"ab\\", b"\\{3}", b"\\{3}\\{4}a", b"\\xZZ"):
        try:
            decode(bad)
        except BadInput:
            continue
        raise AssertionError(f"{bad!r} was accepted")
    print(f"fuzz_inputs: {len(cases)} cases come back whole")


def main(args) -> None:
    if args[:1] == ["decode"] and len(args) == 3:
        decode_folder(args[1], args[2])
    elif args[:1] == ["encode"] and len(args) in (2, 3):
        with open(args[1], "rb") as f:
            sys.stdout.write(encode(f.read(), args[2] if len(args) == 3 else ""))
    elif args == ["selftest"]:
        selftest()
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
