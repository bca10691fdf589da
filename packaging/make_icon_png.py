#!/usr/bin/env python3
"""Draws quillmere.svg's lantern as a PNG of the given size (the AppImage's 256x256 icon).

The SVG is only rectangles, two polygons and ellipses, so the picture is drawn with Pillow from the
same coordinates (the 64-unit view box), four times larger and scaled down for smooth edges.
Usage: make_icon_png.py <output.png> [size]
"""
import sys

from PIL import Image, ImageDraw

size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
scale = size * 4 / 64


def s(*points):
    return [v * scale for v in points]


big = Image.new("RGBA", (size * 4, size * 4), (0, 0, 0, 0))
draw = ImageDraw.Draw(big)
draw.rounded_rectangle(s(2, 2, 62, 62), radius=12 * scale, fill="#1d2340")
draw.rectangle(s(26, 12, 38, 17), fill="#c9a45c")
lantern = s(22, 17, 42, 17, 46, 25, 46, 45, 42, 51, 22, 51, 18, 45, 18, 25)
draw.polygon(lantern, fill="#3a2f24", outline="#c9a45c", width=round(2 * scale))
draw.ellipse(s(32 - 7, 36 - 10, 32 + 7, 36 + 10), fill="#ffb347")
draw.ellipse(s(32 - 3.5, 38 - 6, 32 + 3.5, 38 + 6), fill="#fff1c1")
big.resize((size, size), Image.LANCZOS).save(sys.argv[1], optimize=True)
