#!/usr/bin/python3
"""Draws Quillmere's logo: a quill feather in a warm glow beside the name.

usage: make_logo.py <DMSans-Bold.ttf> <output.png>

The build runs it (src/ui/CMakeLists.txt) and embeds the PNG in the program. Needs Debian's python3-pil.
"""
import math
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SCALE = 4                      # drawn large, then reduced for smooth edges
HEIGHT = 240
ACCENT = (240, 110, 4)
ACCENT_LIGHT = (247, 150, 60)
EMBER = (150, 40, 20)
TEXT = (255, 246, 238)


def feather(draw, cx, cy, length, width, angle):
    """A quill: a pointed leaf shape along a slanted shaft, with barbs cut into one side."""
    ca, sa = math.cos(angle), math.sin(angle)

    def at(u, v):  # u along the shaft (0 tip .. 1 end), v across it
        x, y = (u - 0.5) * length, v
        return (cx + x * ca - y * sa, cy + x * sa + y * ca)

    left, right = [], []
    steps = 80
    for i in range(steps + 1):
        u = i / steps
        half = width * math.sin(math.pi * min(1.0, u / 0.85)) ** 0.8 * (1.0 - 0.15 * u)
        if u > 0.85:
            half = 0.0
        left.append(at(u, -half))
        right.append(at(u, half * 0.8))
    draw.polygon(left + right[::-1], fill=ACCENT)
    # notches in the vane
    for u in (0.3, 0.48, 0.64):
        draw.polygon([at(u, -width * 1.2), at(u + 0.04, -width * 0.35), at(u + 0.09, -width * 1.2)], fill=(0, 0, 0, 0))
    draw.line([at(0.05, 0), at(1.05, 0)], fill=ACCENT_LIGHT, width=int(width * 0.16))


def main(font_path, output_path):
    h = HEIGHT * SCALE
    font = ImageFont.truetype(font_path, int(h * 0.56))
    name = "Quillmere"
    text_box = font.getbbox(name)
    emblem = h
    gap = int(h * 0.12)
    w = emblem + gap + (text_box[2] - text_box[0]) + int(h * 0.05)

    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))

    # Emblem: an ember-coloured disc with a soft glow, the quill across it.
    glow = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(glow).ellipse([h * 0.1, h * 0.1, h * 0.9, h * 0.9], fill=EMBER + (255,))
    glow = glow.filter(ImageFilter.GaussianBlur(h * 0.05))
    image.alpha_composite(glow)
    disc = ImageDraw.Draw(image)
    disc.ellipse([h * 0.14, h * 0.14, h * 0.86, h * 0.86], outline=ACCENT_LIGHT + (255,), width=int(h * 0.03))

    quill = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    feather(ImageDraw.Draw(quill), h * 0.5, h * 0.5, h * 0.78, h * 0.13, math.radians(-55))
    image.alpha_composite(quill)

    ImageDraw.Draw(image).text((emblem + gap - text_box[0], (h - (text_box[3] + text_box[1])) // 2), name,
                               font=font, fill=TEXT + (255,))

    image = image.resize((w // SCALE, HEIGHT), Image.LANCZOS)
    image.save(output_path, optimize=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
