/* Graphics drawn by the cartridge itself: palettes, the font, interface tiles (run-length packed and
   unpacked by the BIOS), the room tiles painted from simple shapes, the hero sprite, and text output. */
#include "font.h"
#include "standin.h"

/* ---- palettes -------------------------------------------------------------------------------- */

/* Interface palette 0: text, boxes, journal sky and paper. */
static const u16 ui_colours[16] = {RGB(0, 0, 0),    RGB(31, 31, 31), RGB(3, 3, 8),    RGB(4, 6, 14),
                                   RGB(30, 24, 8),  RGB(26, 28, 31), RGB(27, 23, 16), RGB(20, 16, 10),
                                   RGB(31, 8, 6),   RGB(10, 28, 10), RGB(31, 31, 31), RGB(31, 31, 31),
                                   RGB(31, 31, 31), RGB(31, 31, 31), RGB(31, 31, 31), RGB(31, 31, 31)};

/* Room palette 1, shared by every room tile. */
enum {
  C_CLEAR,
  C_GRASS,
  C_GRASS_DARK,
  C_GRASS_LIGHT,
  C_PATH,
  C_PATH_DARK,
  C_WATER,
  C_WATER_LIGHT,
  C_BARK,
  C_LEAF,
  C_LEAF_LIGHT,
  C_STONE,
  C_STONE_DARK,
  C_GOLD,
  C_EMBER,
  C_INK
};
static const u16 room_colours[16] = {RGB(0, 0, 0),    RGB(7, 19, 6),  RGB(4, 13, 4),  RGB(12, 24, 9),
                                     RGB(24, 20, 12), RGB(18, 14, 8), RGB(5, 11, 25), RGB(14, 22, 30),
                                     RGB(14, 8, 3),   RGB(3, 11, 5),  RGB(9, 20, 8),  RGB(18, 18, 19),
                                     RGB(10, 10, 12), RGB(31, 26, 4), RGB(31, 11, 2), RGB(2, 2, 3)};

/* Sprite palettes: one per hero, differing in tunic and hair. */
static const u16 hero_colours[2][8] = {
    {RGB(0, 0, 0), RGB(3, 2, 2), RGB(29, 22, 17), RGB(26, 6, 4), RGB(20, 11, 4), RGB(10, 6, 3), RGB(31, 31, 31),
     RGB(31, 26, 4)},
    {RGB(0, 0, 0), RGB(2, 2, 4), RGB(29, 22, 17), RGB(5, 10, 27), RGB(28, 24, 10), RGB(6, 6, 10), RGB(31, 31, 31),
     RGB(31, 26, 4)},
};

void set_palettes_ui(void) {
  for (u32 i = 0; i < 16; ++i) PALETTE_BG[i] = ui_colours[i];
}

void set_palettes_room(void) {
  set_palettes_ui();
  PALETTE_BG[0] = RGB(0, 0, 0); /* past a room's edge the backdrop is black */
  for (u32 i = 0; i < 16; ++i) PALETTE_BG[16 + i] = room_colours[i];
  for (u32 h = 0; h < 2; ++h)
    for (u32 i = 0; i < 8; ++i) PALETTE_OBJ[16 * h + i] = hero_colours[h][i];
}

/* ---- tiles ----------------------------------------------------------------------------------- */

/* Stores an 8 x 8 block of colour indices (row stride `stride`) as a 4-bit tile. */
static void store_tile(volatile u16* tile, const u8* pixels, u32 stride) {
  volatile u32* rows = (volatile u32*)tile;
  for (u32 y = 0; y < 8; ++y) {
    u32 row = 0;
    for (u32 x = 0; x < 8; ++x) row |= (u32)(pixels[y * stride + x] & 15) << (4 * x);
    rows[y] = row;
  }
}

/* Font tiles cover ASCII 32-95: ink 1 with a shadow 2 one pixel down and right, once over a clear
   background (tiles 0-63) and once over the box fill (FONT_BOXED_BASE on) for text inside boxes. */
static void make_font(u32 first_tile, u8 background) {
  volatile u16* base = VRAM_CHAR(UI_CHAR_BASE) + 16 * first_tile;
  u8 cell[64];
  for (u32 i = 0; i < 64; ++i) {
    for (u32 p = 0; p < 64; ++p) cell[p] = background;
    for (u32 g = 0; g < font_glyph_count; ++g) {
      if ((u32)(font_glyphs[g].ch - 32) != i) continue;
      for (u32 y = 0; y < 7; ++y)
        for (u32 x = 0; x < 5; ++x)
          if (font_glyphs[g].rows[y][x] == '#') {
            cell[y * 8 + x + 1] = 1;
            if (cell[(y + 1) * 8 + x + 2] == background) cell[(y + 1) * 8 + x + 2] = 2;
          }
    }
    store_tile(base + 16 * i, cell, 8);
  }
}

/* Interface tiles from UI_TILE_FILL on, run-length packed: fill, the four box edges, the four
   corners, two clear tiles with a star each, and paper, a line each. A run byte is 0x80 | (length - 3);
   a literal byte is count - 1. */
#define RL_RUN(n, b) (u8)(0x80 | ((n)-3)), (u8)(b)
#define RL_LIT(b) 0x00, (u8)(b)
#define LEFT_ROW RL_LIT(0x34), RL_RUN(3, 0x33)
#define RIGHT_ROW RL_RUN(3, 0x33), RL_LIT(0x43)
#define UI_TILES_BYTES (12 * 32)
/* clang-format off */
static const u8 ui_tiles_rl[] __attribute__((aligned(4))) = {
    0x30, UI_TILES_BYTES & 0xFF, (UI_TILES_BYTES >> 8) & 0xFF, 0,
    RL_RUN(32, 0x33),                                                                          /* fill */
    RL_RUN(4, 0x44), RL_RUN(28, 0x33),                                                         /* top */
    RL_RUN(28, 0x33), RL_RUN(4, 0x44),                                                         /* bottom */
    LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW,            /* left */
    RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW,    /* right */
    RL_RUN(4, 0x44), LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW,     /* top left */
    RL_RUN(4, 0x44), RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW,
    LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, LEFT_ROW, RL_RUN(4, 0x44),     /* bottom left */
    RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RIGHT_ROW, RL_RUN(4, 0x44),
    RL_RUN(9, 0x00), RL_LIT(0x50), RL_RUN(12, 0x00), RL_LIT(0x05), RL_RUN(9, 0x00),            /* stars */
    RL_RUN(17, 0x00), RL_LIT(0x05), RL_RUN(14, 0x00),                                          /* stars */
    RL_RUN(28, 0x66), RL_RUN(4, 0x77),                                                         /* paper */
};
/* clang-format on */

/* The logo's letters: each font glyph doubled into a 2 x 2 tile block from LOGO_TILE_BASE. */
static const char logo_letters[] = "KESTRLGN";
static void make_logo_tiles(void) {
  volatile u16* base = VRAM_CHAR(UI_CHAR_BASE) + 16 * LOGO_TILE_BASE;
  u8 cell[256];
  for (u32 l = 0; logo_letters[l]; ++l) {
    for (u32 p = 0; p < 256; ++p) cell[p] = 0;
    for (u32 g = 0; g < font_glyph_count; ++g) {
      if (font_glyphs[g].ch != logo_letters[l]) continue;
      for (u32 y = 0; y < 14; ++y)
        for (u32 x = 0; x < 10; ++x)
          if (font_glyphs[g].rows[y / 2][x / 2] == '#') {
            cell[(y + 1) * 16 + x + 3] = y < 7 ? 4 : 1; /* gold above, white below */
            if (cell[(y + 2) * 16 + x + 4] == 0) cell[(y + 2) * 16 + x + 4] = 2;
          }
    }
    for (u32 q = 0; q < 4; ++q) store_tile(base + 16 * (4 * l + q), cell + (q >> 1) * 128 + (q & 1) * 8, 16);
  }
}

void draw_logo(volatile u16* map, s32 col, s32 row, const char* text) {
  for (; *text; ++text, col += 2) {
    for (u32 l = 0; logo_letters[l]; ++l) {
      if (logo_letters[l] != *text) continue;
      u16 t = (u16)(LOGO_TILE_BASE + 4 * l);
      map[row * 32 + col] = t;
      map[row * 32 + col + 1] = t + 1;
      map[(row + 1) * 32 + col] = t + 2;
      map[(row + 1) * 32 + col + 1] = t + 3;
    }
  }
}

/* ---- room tiles: each metatile painted on a 16 x 16 canvas, stored as tiles 4m .. 4m + 3 ---- */

static u8 canvas[256];

static void plot(s32 x, s32 y, u8 c) {
  if (x >= 0 && x < 16 && y >= 0 && y < 16) canvas[y * 16 + x] = c;
}
static void fill(u8 c) {
  for (u32 i = 0; i < 256; ++i) canvas[i] = c;
}
static void rect(s32 x, s32 y, s32 w, s32 h, u8 c) {
  for (s32 j = y; j < y + h; ++j)
    for (s32 i = x; i < x + w; ++i) plot(i, j, c);
}
static void disc(s32 cx, s32 cy, s32 r, u8 c) {
  for (s32 y = cy - r; y <= cy + r; ++y)
    for (s32 x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) plot(x, y, c);
}
/* Scatters colour c over about one pixel in `one_in` whose colour is `over`, from a fixed hash. */
static void speckle(u8 c, u8 over, u32 seed, u32 one_in) {
  for (u32 i = 0; i < 256; ++i) {
    u32 h = (i + 1) * 2654435761u ^ seed * 40503u;
    h ^= h >> 13;
    if (canvas[i] == over && (h >> 7) % one_in == 0) canvas[i] = c;
  }
}
static void grass(u32 seed) {
  fill(C_GRASS);
  speckle(C_GRASS_DARK, C_GRASS, seed, 5);
  speckle(C_GRASS_LIGHT, C_GRASS, seed + 7, 9);
}
static void floor_stone(void) {
  fill(C_STONE);
  rect(0, 0, 16, 1, C_STONE_DARK);
  rect(0, 8, 16, 1, C_STONE_DARK);
  rect(0, 0, 1, 8, C_STONE_DARK);
  rect(8, 8, 1, 8, C_STONE_DARK);
}
static void flower(s32 x, s32 y, u8 petal) {
  plot(x, y - 1, petal);
  plot(x - 1, y, petal);
  plot(x + 1, y, petal);
  plot(x, y + 1, petal);
  plot(x, y, C_GOLD);
}
static void thorn(s32 x, s32 y) {
  for (s32 i = 0; i < 4; ++i) {
    plot(x - i, y - i, C_INK);
    plot(x + i, y - i, C_INK);
  }
  plot(x, y, C_BARK);
}

static void paint(u32 m) {
  switch (m) {
    case MT_GRASS: grass(m); break;
    case MT_FLOWERS:
      grass(m);
      flower(4, 4, C_WATER_LIGHT);
      flower(11, 7, C_GOLD);
      flower(6, 12, C_WATER_LIGHT);
      break;
    case MT_PATH:
      fill(C_PATH);
      speckle(C_PATH_DARK, C_PATH, 3, 6);
      break;
    case MT_WATER:
      fill(C_WATER);
      for (s32 y = 1; y < 16; y += 5)
        for (s32 x = 0; x < 16; ++x)
          if ((x + y) % 6 < 3) plot(x, y + ((x / 3) & 1), C_WATER_LIGHT);
      break;
    case MT_TREE:
      grass(m);
      rect(6, 4, 4, 11, C_BARK);
      rect(4, 13, 8, 2, C_BARK);
      rect(9, 4, 1, 9, C_INK);
      disc(8, -2, 7, C_LEAF);
      speckle(C_LEAF_LIGHT, C_LEAF, m, 4);
      break;
    case MT_CROWN: /* canopy layer, drawn above the heroes: leaves over the row above a trunk */
      fill(C_CLEAR);
      disc(8, 13, 7, C_LEAF);
      disc(8, 14, 4, C_LEAF_LIGHT);
      speckle(C_LEAF_LIGHT, C_LEAF, m, 5);
      break;
    case MT_COIN: /* canopy layer, over whatever ground it lies on */
      fill(C_CLEAR);
      disc(8, 8, 5, C_INK);
      disc(8, 8, 4, C_GOLD);
      rect(7, 6, 2, 5, C_PATH_DARK);
      break;
    case MT_THORNS:
      grass(m);
      thorn(4, 7);
      thorn(11, 6);
      thorn(7, 14);
      break;
    case MT_EMBER:
      fill(C_INK);
      disc(8, 8, 6, C_EMBER);
      speckle(C_GOLD, C_EMBER, m, 4);
      break;
    case MT_STAIRS_DOWN:
      fill(C_STONE);
      for (s32 s = 0; s < 4; ++s) rect(1 + s, 2 + 3 * s, 14 - 2 * s, 2, s < 2 ? C_STONE_DARK : C_INK);
      break;
    case MT_FLOOR: floor_stone(); break;
    case MT_WALL:
      fill(C_STONE_DARK);
      for (s32 y = 0; y < 16; y += 4) {
        rect(0, y, 16, 1, C_INK);
        rect(((y / 4) & 1) * 8, y, 1, 4, C_INK);
      }
      break;
    case MT_STAIRS_UP:
      floor_stone();
      for (s32 s = 0; s < 4; ++s) rect(1 + s, 12 - 3 * s, 14 - 2 * s, 2, s < 2 ? C_STONE_DARK : C_WATER_LIGHT);
      break;
    case MT_SHRINE:
      floor_stone();
      disc(8, 8, 6, C_INK);
      disc(8, 8, 5, C_GOLD);
      disc(8, 8, 2, C_WATER_LIGHT);
      break;
    case MT_LANTERN:
      fill(C_CLEAR);
      rect(7, 0, 2, 5, C_INK);
      rect(5, 5, 6, 7, C_GOLD);
      rect(7, 7, 2, 3, C_EMBER);
      break;
    case MT_ROCK:
      grass(m);
      disc(8, 9, 6, C_STONE_DARK);
      disc(7, 8, 4, C_STONE);
      break;
    default: fill(C_CLEAR); break;
  }
}

static void make_room_tiles(void) {
  volatile u16* base = VRAM_CHAR(ROOM_CHAR_BASE);
  for (u32 m = 0; m < MT_COUNT; ++m) {
    paint(m);
    for (u32 q = 0; q < 4; ++q) store_tile(base + 16 * (4 * m + q), canvas + (q >> 1) * 128 + (q & 1) * 8, 16);
  }
}

/* ---- the hero sprite (16 x 16, four tiles in a row for 1D mapping) ---------------------------- */
static const char hero_art[16][17] = {
    "......1111......", "....11444411....", "...1444444441...", "...1422222241...",
    "...1262222621...", "...1222222221...", "....11222211....", "...1133333311...",
    "..123333333321..", "..123337733321..", "..113333333311..", "...1333333331...",
    "...1333113331...", "....155..551....", "....155..551....", "....111..111....",
};

static void make_hero_tiles(void) {
  u8 cells[256];
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) cells[y * 16 + x] = hero_art[y][x] == '.' ? 0 : (u8)(hero_art[y][x] - '0');
  for (u32 q = 0; q < 4; ++q) store_tile(VRAM_OBJ + 16 * q, cells + (q >> 1) * 128 + (q & 1) * 8, 16);
}

void clear_screen_block(u32 block, u32 count) {
  static const u32 zero = 0;
  bios_cpu_fast_set(&zero, (void*)VRAM_SCREEN(block), FAST_SET_FILL | (count * 0x800 / 4));
}

void gfx_init(void) {
  make_font(0, 0);
  make_font(FONT_BOXED_BASE, 3);
  bios_rl_uncomp_vram(ui_tiles_rl, (void*)(VRAM_CHAR(UI_CHAR_BASE) + 16 * UI_TILE_FILL));
  make_logo_tiles();
  make_room_tiles();
  make_hero_tiles();
}

/* ---- text ------------------------------------------------------------------------------------ */

static u32 map_index(u32 columns, s32 col, s32 row) {
  /* 64-column maps are two 32 x 32 blocks side by side */
  if (columns == 64 && col >= 32) return 1024 + (u32)row * 32 + (u32)(col - 32);
  return (u32)row * 32 + (u32)col;
}

static u16 font_base;
void text_boxed(int on) { font_base = on ? FONT_BOXED_BASE : 0; }

void text_put(volatile u16* map, u32 columns, s32 col, s32 row, const char* text) {
  for (; *text && col < (s32)columns; ++text, ++col) {
    u32 c = (u8)*text;
    if (c >= 'a' && c <= 'z') c -= 32;
    map[map_index(columns, col, row)] = (u16)(font_base + (c >= 32 && c < 96 ? c - 32 : 0));
  }
}

void text_number(volatile u16* map, u32 columns, s32 col, s32 row, u32 n, u32 width) {
  char digits[12];
  digits[width] = 0;
  for (s32 i = (s32)width - 1; i >= 0; --i) {
    s32 rest;
    n = (u32)bios_div((s32)n, 10, &rest);
    digits[i] = (char)('0' + rest);
  }
  text_put(map, columns, col, row, digits);
}

/* A framed box on a 32-column map; its inside is the opaque fill tile. */
void text_box(volatile u16* map, s32 col, s32 row, s32 w, s32 h) {
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      u16 t = UI_TILE_FILL;
      int top = y == 0, bottom = y == h - 1, left = x == 0, right = x == w - 1;
      if (top && left) t = UI_TILE_BORDER + 4;
      else if (top && right) t = UI_TILE_BORDER + 5;
      else if (bottom && left) t = UI_TILE_BORDER + 6;
      else if (bottom && right) t = UI_TILE_BORDER + 7;
      else if (top) t = UI_TILE_BORDER;
      else if (bottom) t = UI_TILE_BORDER + 1;
      else if (left) t = UI_TILE_BORDER + 2;
      else if (right) t = UI_TILE_BORDER + 3;
      map[(row + y) * 32 + col + x] = t;
    }
}
