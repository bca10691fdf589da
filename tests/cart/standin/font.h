/* The cartridge's 5 x 7 font. */
#ifndef STANDIN_FONT_H
#define STANDIN_FONT_H

#include "gba.h"

typedef struct {
  char ch;
  char rows[7][5]; /* '#' marks ink */
} Glyph;

extern const Glyph font_glyphs[];
extern const u32 font_glyph_count;

#endif
