// Background drawing: text (tiled, scrolling) backgrounds with their widescreen side columns, affine
// backgrounds, and the bitmap modes. Each fills its LayerLine across the whole line.
#include <algorithm>

#include "core/picture/picture.h"
#include "core/picture/picture_lanes.h"
#include "core/picture/widescreen.h"

#ifdef QM_X86_LINE_STEPS
#include <immintrin.h>
#endif

namespace quillmere {

namespace {

#ifdef QM_X86_LINE_STEPS
__attribute__((target("avx2"))) void tile_rows_avx2(const u8* chars, const u16* offsets, u32* rows) {
  for (int k = 0; k < 32; k += 8) {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + k));
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(chars), _mm256_cvtepu16_epi32(at), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows + k), words);
  }
}
#endif

// The 32-bit words at chars + offsets[k] for the 32 tiles of a line: eight per AVX2 gather where the
// processor has them.
void read_tile_rows(const u8* chars, const u16* offsets, u32* rows) {
#ifdef QM_X86_LINE_STEPS
  if (__builtin_cpu_supports("avx2")) {
    tile_rows_avx2(chars, offsets, rows);
    return;
  }
#endif
  for (u32 k = 0; k < 32; ++k) std::memcpy(&rows[k], chars + offsets[k], 4);
}

// One text background's registers, decoded once per line.
struct TextLine {
  int bg;
  u32 char_base;
  u32 screen_base;
  bool wide;  // 512 columns
  bool colors256;
  u32 x_mask;
  u32 hofs;
  u32 vofs;
  u32 line;      // the drawn line, moved to the top of its mosaic block
  u32 yy;        // map row
  u32 mosaic_w;  // horizontal mosaic block width (1 without mosaic)
};

u32 entry_address(const TextLine& t, u32 xx) {
  const u32 block = (xx >> 8) + (t.yy >> 8) * (t.wide ? 2 : 1);
  return t.screen_base + 2 * (block * 1024 + ((t.yy >> 3) & 31) * 32 + ((xx >> 3) & 31));
}

// Layer pixel (0 = transparent) of pixel (col, row) of the tile named by a screen entry.
u32 tile_pixel(const Machine& m, const TextLine& t, u32 entry, u32 col, u32 row) {
  if (entry & 0x400) col = 7 - col;
  if (entry & 0x800) row = 7 - row;
  const u32 tile = entry & 0x3FF;
  if (t.colors256) {
    const u32 addr = t.char_base + tile * 64 + row * 8 + col;
    return addr < 0x10000 ? m.vram[addr] : 0;
  }
  const u32 addr = t.char_base + tile * 32 + row * 4 + col / 2;
  if (addr > 0xFFFF) return 0;
  const u32 nibble = (m.vram[addr] >> ((col & 1) * 4)) & 15;
  return nibble ? ((entry >> 12) << 4) | nibble : 0;
}

// Pixel at GBA column g (may lie in a side column), with mosaic and side fill applied.
u32 text_pixel(const Machine& m, const TextLine& t, int g, bool side) {
  if (t.mosaic_w > 1) {
    const int w = static_cast<int>(t.mosaic_w);
    g -= ((g % w) + w) % w;  // blocks line up with column 0 on both sides of it
  }
  const u32 xx = (t.hofs + static_cast<u32>(g)) & t.x_mask;
  const u32 addr = entry_address(t, xx);
  if (addr >= 0x10000) return 0;
  u32 entry = vram16(m, addr);
  if (side) {
    const RoomView& v = m.room_view[t.bg];
    if (v.side_fill == side_hidden) return 0;
    if (v.side_fill == side_room) {
      const s32 rx = v.offset_x + static_cast<s32>(t.hofs) + g;
      const s32 ry = v.offset_y + static_cast<s32>(t.vofs + t.line);
      if (rx < 0 || ry < 0 || rx >= v.width_tiles * 8 || ry >= v.height_tiles * 8) return 0;
      entry = room_tile_entry(m, t.bg, rx / 8, ry / 8);
    }
  }
  return tile_pixel(m, t, entry, xx & 7, t.yy & 7);
}

inline void store_pixel(LayerLine& line, int i, u32 pixel) { line.pixel[i] = static_cast<u8>(pixel); }

// Each half's eight bytes in the other order: a horizontally flipped tile row.
// Bytes swapped within each halfword, then halfwords reversed: two word shuffles without byte shuffles
// (SSE2 has none), so the baseline build stays cheap too.
inline Bytes reverse_eights(Bytes v) {
  Words w = reinterpret_cast<Words>(v);
  w = (w << 8) | (w >> 8);
  return reinterpret_cast<Bytes>(__builtin_shufflevector(w, w, 3, 2, 1, 0, 7, 6, 5, 4));
}

// The map row's screen entries for the 31 tiles the line touches, in order from the one holding the
// first column, and whether each may be drawn (false only where the map or the character data would
// lie past the background area, which leaves the tile transparent).
struct MapRow {
  alignas(16) u16 entry[32];  // the 32nd only rounds the row up to whole vectors
  bool all_drawable;          // the usual case: then drawable is not filled in
  bool drawable[31];
};

void read_map_row(const Machine& m, const TextLine& t, MapRow& row) {
  const u32 blocks = t.wide ? 2 : 1;
  const u32 row_base = t.screen_base + 2 * ((t.yy >> 8) * blocks * 1024 + ((t.yy >> 3) & 31) * 32);
  // The row's entries (32 or 64) twice over, so the wrap at the map's right edge needs no mask.
  u16 entries[2 * 64];
  bool block_inside[2];
  for (u32 b = 0; b < blocks; ++b) {
    const u32 addr = row_base + b * 2048;
    block_inside[b] = addr < 0x10000;
    if (block_inside[b]) {
      std::memcpy(entries + 32 * b, m.vram + addr, 64);
    } else {
      std::memset(entries + 32 * b, 0, 64);
    }
  }
  const u32 n = 32 * blocks;
  std::memcpy(entries + n, entries, 2 * n);
  const u32 first_tile = (t.hofs >> 3) % n;
  std::memcpy(row.entry, entries + first_tile, 31 * sizeof(u16));
  row.entry[31] = 0;
  // Character data can run past the background area only from the upper two character bases.
  const u32 tile_bytes = t.colors256 ? 64 : 32;
  const bool chars_inside = t.char_base + 1024 * tile_bytes <= 0x10000;
  row.all_drawable = chars_inside && block_inside[blocks - 1];
  if (row.all_drawable) return;
  for (u32 k = 0; k < 31; ++k) {
    const u32 tx = first_tile + k;
    const u32 row_addr = t.char_base + (row.entry[k] & 0x3FF) * tile_bytes;
    row.drawable[k] = block_inside[(tx >> 5) % blocks] && (chars_inside || row_addr < 0x10000);
  }
}

// The central 240 columns without mosaic: one screen entry and one tile row per eight pixels, drawn
// whole into a scratch row and copied from the scroll's pixel offset.
void draw_text_center(const Machine& m, const TextLine& t, LayerLine& line, int margin) {
  MapRow map;
  read_map_row(m, t, map);
  const u32 row_in_tile = t.yy & 7;
  alignas(16) u8 pixels_out[32 * 8];
  // The byte offset of each tile's row from the character base, eight map entries at a time: the
  // tile number times the tile size plus the row, counted from the bottom when flipped vertically.
  const u32 tile_shift = t.colors256 ? 6 : 5;
  const u32 row_bytes = t.colors256 ? 8 : 4;
  alignas(16) u16 offsets[32];
  for (u32 k = 0; k < 32; k += 8) {
    const Words entry = load_words(map.entry + k);
    const Words vflip = reinterpret_cast<Words>((entry & 0x800) != 0);
    const Words row = (vflip & static_cast<u16>((7 - row_in_tile) * row_bytes)) |
                      (~vflip & static_cast<u16>(row_in_tile * row_bytes));
    store_words(offsets + k, ((entry & 0x3FF) << tile_shift) + row);
  }
  const u8* chars = m.vram + t.char_base;
  if (t.colors256) {
    for (u32 k = 0; k < 31; ++k) {
      u64 pixels = 0;
      if (map.all_drawable || map.drawable[k]) std::memcpy(&pixels, chars + offsets[k], 8);
      if (map.entry[k] & 0x400) pixels = __builtin_bswap64(pixels);
      std::memcpy(pixels_out + 8 * k, &pixels, 8);
    }
  } else {
    // First each tile's row of eight 4-bit pixels (character data from the upper bases cannot run
    // past VRAM's end in 16-colour mode, so every load stays inside it) ...
    alignas(16) u32 rows[32];
    read_tile_rows(chars, offsets, rows);
    rows[31] = 0;  // the fourth of the last group of four, past the line
    if (!map.all_drawable) {
      for (u32 k = 0; k < 31; ++k) rows[k] = map.drawable[k] ? rows[k] : 0;
    }
    // ... then eight tiles at a time their banks and flips, and four at a time the pixels: the low
    // nibble of each byte is the left pixel of the two, the bank goes into every pixel's byte, and a
    // flipped tile's eight bytes are reversed.
    for (u32 k = 0; k < 32; k += 8) {
      const Words entry = load_words(map.entry + k);
      const Words bank = (entry >> 12) * 0x1010;  // bank x 16 in both bytes
      const Words flip = reinterpret_cast<Words>((entry & 0x400) != 0);
      const bool any_flip = any_set(reinterpret_cast<Bytes>(flip));
      for (u32 half = 0; half < 8; half += 4) {
        // Each tile's halfword doubled, so that it covers the tile's 32-bit row.
        const Words tile_bank = half ? __builtin_shufflevector(bank, bank, 4, 4, 5, 5, 6, 6, 7, 7)
                                     : __builtin_shufflevector(bank, bank, 0, 0, 1, 1, 2, 2, 3, 3);
        const Bytes packed = load16(rows + k + half);
        const Bytes b = reinterpret_cast<Bytes>(tile_bank);
        const Bytes left = (packed & 0x0F) | b;
        const Bytes right = (packed >> 4) | b;
        Bytes first = interleave_low(left, right);  // tiles k + half and k + half + 1
        Bytes second = interleave_high(left, right);
        if (any_flip) {
          const Words f = half ? __builtin_shufflevector(flip, flip, 4, 4, 4, 4, 5, 5, 5, 5)
                               : __builtin_shufflevector(flip, flip, 0, 0, 0, 0, 1, 1, 1, 1);
          const Words g = half ? __builtin_shufflevector(flip, flip, 6, 6, 6, 6, 7, 7, 7, 7)
                               : __builtin_shufflevector(flip, flip, 2, 2, 2, 2, 3, 3, 3, 3);
          first = select(reinterpret_cast<Bytes>(f), reverse_eights(first), first);
          second = select(reinterpret_cast<Bytes>(g), reverse_eights(second), second);
        }
        store16(pixels_out + 8 * (k + half), first);
        store16(pixels_out + 8 * (k + half) + 16, second);
      }
    }
  }
  std::memcpy(line.pixel + margin, pixels_out + (t.hofs & 7), 240);
}

// The eight layer pixels of the tile row that a screen entry names, pixel 0 in the lowest byte, as
// tile_pixel gives them one by one (a transparent 16-colour pixel is 0, without its bank).
u64 decode_tile_row(const Machine& m, const TextLine& t, u32 entry) {
  const u32 row = (entry & 0x800) ? 7 - (t.yy & 7) : t.yy & 7;
  const u32 tile = entry & 0x3FF;
  u64 pixels = 0;
  if (t.colors256) {
    const u32 addr = t.char_base + tile * 64 + row * 8;
    if (addr < 0x10000) std::memcpy(&pixels, m.vram + addr, 8);
  } else {
    const u32 addr = t.char_base + tile * 32 + row * 4;
    if (addr < 0x10000) {
      u32 bits;
      std::memcpy(&bits, m.vram + addr, 4);
      u64 x = bits;
      x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
      x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
      x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
      // The bank goes only into the bytes whose colour number is not 0.
      const u64 opaque = ((x + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull) >> 7;
      pixels = x | ((entry >> 12) * 0x1010101010101010ull & opaque * 0xFF);
    }
  }
  return (entry & 0x400) ? __builtin_bswap64(pixels) : pixels;
}

// Side columns [from, to), in GBA columns (negative left of the screen), without mosaic: the same
// pixels as text_pixel, worked out per run of columns that share their map tile (and room tile): the
// screen entry, or the room's from the game's map, and its tile row are read once per run.
void draw_text_side(const Machine& m, const TextLine& t, LayerLine& line, int margin, int from, int to) {
  const RoomView& v = m.room_view[t.bg];
  if (v.side_fill == side_hidden) {
    std::memset(line.pixel + margin + from, 0, static_cast<size_t>(to - from));
    return;
  }
  const bool room = v.side_fill == side_room;
  const s32 ry = v.offset_y + static_cast<s32>(t.vofs + t.line);
  const bool room_row = ry >= 0 && ry < v.height_tiles * 8;
  const s32 room_x0 = v.offset_x + static_cast<s32>(t.hofs);  // room column of GBA column 0
  const s32 room_w = v.width_tiles * 8;                       // a multiple of 8, so runs end at its edge
  u8 pixels[max_wide_margin];
  for (int g = from; g < to;) {
    const u32 xx = (t.hofs + static_cast<u32>(g)) & t.x_mask;
    int end = std::min(to, g + static_cast<int>(8 - (xx & 7)));
    const u32 addr = entry_address(t, xx);
    u64 row = 0;  // transparent unless a tile shows here
    if (addr < 0x10000) {
      if (!room) {
        row = decode_tile_row(m, t, vram16(m, addr));
      } else if (room_row && room_x0 + g < room_w) {
        const s32 rx = room_x0 + g;
        if (rx < 0) {
          end = std::min(end, g - rx);  // transparent up to the room's left edge
        } else {
          end = std::min(end, g + (8 - (rx & 7)));
          row = decode_tile_row(m, t, room_tile_entry(m, t.bg, rx / 8, ry / 8));
        }
      }
    }
    for (; g < end; ++g) pixels[g - from] = static_cast<u8>(row >> (8 * ((t.hofs + static_cast<u32>(g)) & 7)));
  }
  std::memcpy(line.pixel + margin + from, pixels, static_cast<size_t>(to - from));
}

void clear_columns(LayerLine& line, int from, int to) {
  if (to > from) std::memset(line.pixel + from, 0, static_cast<size_t>(to - from));
}

}  // namespace

QM_LINE_STEP void draw_text_background(Machine& m, int bg, u32 y, int margin, bool sides_visible) {
  LayerLine& line = m.bg_line[bg];
  const u32 cnt = bg_control(m, bg);
  const u32 mosaic = io_get16(m, reg::mosaic);
  const u32 size = cnt >> 14;
  TextLine t;
  t.bg = bg;
  t.char_base = ((cnt >> 2) & 3) * 0x4000;
  t.screen_base = ((cnt >> 8) & 0x1F) * 0x800;
  t.wide = (size & 1) != 0;
  t.colors256 = (cnt & 0x80) != 0;
  t.x_mask = t.wide ? 511 : 255;
  t.hofs = bg_hofs(m, bg);
  t.vofs = bg_vofs(m, bg);
  t.line = y;
  t.mosaic_w = 1;
  if (cnt & 0x40) {
    t.line = y - y % (((mosaic >> 4) & 15) + 1);
    t.mosaic_w = (mosaic & 15) + 1;
  }
  t.yy = (t.line + t.vofs) & (size >= 2 ? 511 : 255);

  if (t.mosaic_w == 1) {
    draw_text_center(m, t, line, margin);
  } else {
    for (int g = 0; g < 240; ++g) store_pixel(line, margin + g, text_pixel(m, t, g, false));
  }
  if (margin == 0) return;
  const int width = 240 + 2 * margin;
  if (!sides_visible) {
    clear_columns(line, 0, margin);
    clear_columns(line, margin + 240, width);
    return;
  }
  if (t.mosaic_w == 1) {
    draw_text_side(m, t, line, margin, -margin, 0);
    draw_text_side(m, t, line, margin, 240, 240 + margin);
    return;
  }
  for (int i = 0; i < margin; ++i) store_pixel(line, i, text_pixel(m, t, i - margin, true));
  for (int i = margin + 240; i < width; ++i) store_pixel(line, i, text_pixel(m, t, i - margin, true));
}

void draw_affine_background(Machine& m, int bg, int margin) {
  LayerLine& line = m.bg_line[bg];
  const u32 cnt = bg_control(m, bg);
  const u32 char_base = ((cnt >> 2) & 3) * 0x4000;
  const u32 screen_base = ((cnt >> 8) & 0x1F) * 0x800;
  const s32 size = 128 << (cnt >> 14);
  const s32 size_mask = size - 1;
  const u32 tiles_per_row = static_cast<u32>(size / 8);
  const bool wrap = (cnt & 0x2000) != 0;
  const u32 param = bg == 2 ? 0x20 : 0x30;
  const s32 pa = static_cast<s16>(io_get16(m, param));
  const s32 pc = static_cast<s16>(io_get16(m, param + 4));
  s32 fx = m.affine_ref[bg - 2];
  s32 fy = m.affine_ref[bg];
  for (int i = margin; i < margin + 240; ++i, fx += pa, fy += pc) {
    s32 x = fx >> 8;
    s32 y = fy >> 8;
    if (wrap) {
      x &= size_mask;
      y &= size_mask;
    } else if (x < 0 || y < 0 || x >= size || y >= size) {
      line.pixel[i] = 0;
      continue;
    }
    const u32 tile = m.vram[(screen_base + static_cast<u32>(y / 8) * tiles_per_row + static_cast<u32>(x / 8)) & 0xFFFF];
    line.pixel[i] = m.vram[(char_base + tile * 64 + static_cast<u32>(y % 8) * 8 + static_cast<u32>(x % 8)) & 0xFFFF];
  }
  // Affine pictures never continue into the side columns.
  clear_columns(line, 0, margin);
  clear_columns(line, margin + 240, 240 + 2 * margin);
}

void draw_bitmap_background(Machine& m, u32 mode, int margin) {
  LayerLine& line = m.bg_line[2];
  const s32 width = mode == 5 ? 160 : 240;
  const s32 height = mode == 5 ? 128 : 160;
  const u32 frame = (mode != 3 && (io_get16(m, reg::dispcnt) & 0x10)) ? 0xA000 : 0;
  const s32 pa = static_cast<s16>(io_get16(m, 0x20));
  const s32 pc = static_cast<s16>(io_get16(m, 0x24));
  s32 fx = m.affine_ref[0];
  s32 fy = m.affine_ref[2];
  for (int i = margin; i < margin + 240; ++i, fx += pa, fy += pc) {
    const s32 x = fx >> 8;
    const s32 y = fy >> 8;
    if (x < 0 || y < 0 || x >= width || y >= height) {
      line.pixel[i] = 0;
      continue;
    }
    const u32 pos = static_cast<u32>(y * width + x);
    if (mode == 4) {
      line.pixel[i] = m.vram[frame + pos];
    } else {
      // Direct colour: the colour itself waits in bitmap_color, the pixel only marks it opaque.
      m.bitmap_color[i] = static_cast<u16>(vram16(m, frame + 2 * pos));
      line.pixel[i] = 1;
    }
  }
  clear_columns(line, 0, margin);
  clear_columns(line, margin + 240, 240 + 2 * margin);
}

}  // namespace quillmere
