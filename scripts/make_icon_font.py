#!/usr/bin/python3
"""Cuts the Lucide icon font down to the icons the interface draws and moves each to the code point
the interface uses for it.

usage: make_icon_font.py <lucide.ttf> <codepoints.json> <output.ttf>

Lucide numbers its glyphs by its own list, which grows with every release; the interface keeps fixed
code points, so the glyphs are looked up by icon name and mapped anew.
"""
import json
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# icon name in the Lucide package -> code point in the interface
ICONS = {
    "folder-open": 0xE247,  # Choose ROM...
    "log-out": 0xE112,      # Quit
    "play": 0xE140,         # Resume, Continue, Play
    "rotate-ccw": 0xE14C,   # Restart, Play from the title screen
    "settings": 0xE158,     # Settings
}


def main(source_path, codepoints_path, output_path):
    with open(codepoints_path, encoding="utf-8") as f:
        lucide_codepoints = json.load(f)
    missing = [name for name in ICONS if name not in lucide_codepoints]
    if missing:
        sys.exit("make_icon_font: the Lucide font lacks: " + ", ".join(missing))

    font = TTFont(source_path)
    cmap = font.getBestCmap()
    glyph_for_target = {}
    for name, target in ICONS.items():
        glyph = cmap.get(lucide_codepoints[name])
        if glyph is None:
            sys.exit("make_icon_font: no glyph for " + name)
        glyph_for_target[target] = glyph

    options = subset.Options()
    options.layout_features = []
    # Lucide's ligature table (icon names typed as text) is large and not needed here.
    options.drop_tables += ["GSUB", "GPOS", "GDEF"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=sorted(set(glyph_for_target.values())))
    subsetter.subset(font)

    # One Unicode cmap with only the interface's code points.
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap = dict(glyph_for_target)
    font["cmap"].tables = [t for t in font["cmap"].tables if t.isUnicode()]
    font.save(output_path)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
