// Sprite drawing: all 128 OAM entries in order into one SpriteLine, with no per-line limit.
#include <algorithm>

#include "core/picture.h"

namespace quillmere {

namespace {

// Width and height in pixels by shape (square, wide, tall) and size.
constexpr u8 sprite_w[3][4] = {{8, 16, 32, 64}, {16, 32, 32, 64}, {8, 8, 16, 32}};
constexpr u8 sprite_h[3][4] = {{8, 16, 32, 64}, {8, 8, 16, 32}, {16, 32, 32, 64}};

constexpr u8 max_box_h[4] = {64, 32, 64, 0};  // by shape; shape 3 draws nothing

constexpr u32 obj_vram = 0x10000;

// One sprite's decoded attributes for the current line.
struct SpriteRow {
  s32 width;
  s32 height;
  u32 tile;
  u32 priority;
  u32 bank;        // 16-colour palette bank
  bool colors256;
  u32 mode;        // 0 normal, 1 semi-transparent, 2 object window
  bool one_dimensional;
  u32 row_step;    // 16-colour tiles between tile rows: 32, or the sprite's width in tiles (1D)
  bool bitmap_mode;
};

// Bank << 8 | index (index 0 = transparent) of texel (tx, ty) inside the sprite.
u32 sprite_texel(const Machine& m, const SpriteRow& s, u32 tx, u32 ty) {
  u32 tile;
  if (s.colors256) {
    tile = (s.one_dimensional ? s.tile + 2 * ((ty / 8) * (static_cast<u32>(s.width) / 8) + tx / 8)
                              : (s.tile & ~1u) + 2 * ((ty / 8) * 16 + tx / 8)) &
           0x3FF;
  } else {
    tile = (s.tile + (ty / 8) * s.row_step + tx / 8) & 0x3FF;
  }
  // In the bitmap modes the lower half of sprite VRAM holds the picture.
  if (s.bitmap_mode && tile < 512) return 0;
  if (s.colors256) {
    const u32 addr = obj_vram + tile * 32 + (ty % 8) * 8 + tx % 8;
    if (addr >= vram_size) return 0;
    return m.vram[addr];
  }
  const u32 addr = obj_vram + tile * 32 + (ty % 8) * 4 + (tx % 8) / 2;
  if (addr >= vram_size) return 0;
  const u32 nibble = (m.vram[addr] >> ((tx & 1) * 4)) & 15;
  return nibble ? s.bank << 8 | nibble : 0;
}

inline void plot(Machine& m, const SpriteRow& s, int p, u32 pixel) {
  SpriteLine& line = m.obj_line;
  if (s.mode == 2) {
    line.object_window[p] = 1;
    return;
  }
  // Strictly lower only: among equal priorities the earlier OAM entry keeps the pixel.
  if (s.priority >= line.priority[p]) return;
  line.pixels.index[p] = static_cast<u8>(pixel);
  line.pixels.bank[p] = static_cast<u8>(pixel >> 8);
  line.priority[p] = static_cast<u8>(s.priority);
  line.semi_transparent[p] = s.mode == 1;
}

// Eight texels (tx0 .. tx0 + 7, tx0 a multiple of 8) of row ty as one byte each, texel tx0 lowest.
u64 texel_row(const Machine& m, const SpriteRow& s, u32 tx0, u32 ty) {
  const u32 tile = s.colors256 ? (s.one_dimensional ? s.tile + 2 * ((ty / 8) * (static_cast<u32>(s.width) / 8) + tx0 / 8)
                                                    : (s.tile & ~1u) + 2 * ((ty / 8) * 16 + tx0 / 8)) &
                                     0x3FF
                               : (s.tile + (ty / 8) * s.row_step + tx0 / 8) & 0x3FF;
  if (s.bitmap_mode && tile < 512) return 0;
  u64 row = 0;
  if (s.colors256) {
    const u32 addr = obj_vram + tile * 32 + (ty % 8) * 8;
    if (addr + 8 <= vram_size) std::memcpy(&row, m.vram + addr, 8);
    return row;
  }
  const u32 addr = obj_vram + tile * 32 + (ty % 8) * 4;
  u32 bits;
  std::memcpy(&bits, m.vram + addr, 4);
  u64 x = bits;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  return (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
}

// A plain sprite's row without mosaic, eight texels at a time.
void draw_plain_row(Machine& m, const SpriteRow& s, u32 ty, bool hflip, s32 origin, s32 c_begin, s32 c_end) {
  SpriteLine& line = m.obj_line;
  const u8 priority = static_cast<u8>(s.priority);
  const u8 bank = static_cast<u8>(s.bank);
  const u8 semi = s.mode == 1;
  for (s32 tx0 = 0; tx0 < s.width; tx0 += 8) {
    const s32 c0 = hflip ? s.width - 8 - tx0 : tx0;  // leftmost box column these texels land on
    if (c0 + 8 <= c_begin || c0 >= c_end) continue;
    u64 row = texel_row(m, s, static_cast<u32>(tx0), ty);
    if (!row) continue;
    if (hflip) row = __builtin_bswap64(row);
    const s32 k_begin = std::max(0, c_begin - c0);
    const s32 k_end = std::min(8, c_end - c0);
    const s32 p0 = origin + c0;
    if (s.mode == 2) {
      for (s32 k = k_begin; k < k_end; ++k) {
        if ((row >> (8 * k)) & 0xFF) line.object_window[p0 + k] = 1;
      }
      continue;
    }
    for (s32 k = k_begin; k < k_end; ++k) {
      const u8 v = static_cast<u8>(row >> (8 * k));
      const s32 p = p0 + k;
      // Strictly lower only: among equal priorities the earlier OAM entry keeps the pixel.
      if (v && priority < line.priority[p]) {
        line.pixels.index[p] = v;
        line.pixels.bank[p] = bank;
        line.priority[p] = priority;
        line.semi_transparent[p] = semi;
      }
    }
  }
}

}  // namespace

void clear_sprites(Machine& m) {
  std::memset(m.obj_line.priority, 4, sizeof m.obj_line.priority);
  std::memset(m.obj_line.semi_transparent, 0, sizeof m.obj_line.semi_transparent);
  std::memset(m.obj_line.object_window, 0, sizeof m.obj_line.object_window);
}

void draw_sprites(Machine& m, u32 y, int margin) {
  clear_sprites(m);
  const u32 dispcnt = io_get16(m, reg::dispcnt);
  const bool one_dimensional = (dispcnt & 0x40) != 0;
  const bool bitmap_mode = (dispcnt & 7) >= 3;
  const u32 mosaic = io_get16(m, reg::mosaic);
  const s32 mosaic_w = static_cast<s32>(((mosaic >> 8) & 15) + 1);
  const s32 mosaic_h = static_cast<s32>(((mosaic >> 12) & 15) + 1);
  const s32 line_width = 240 + 2 * margin;
  const s32 line = static_cast<s32>(y);

  for (u32 n = 0; n < 128; ++n) {
    const u8* e = m.oam + n * 8;
    const u32 a0 = e[0] | (e[1] << 8);
    // Rows below the top modulo 256 against the tallest box the shape allows: most sprites of a
    // line end here, before attribute 1 is read.
    if (((y - a0) & 0xFF) >= static_cast<u32>(max_box_h[a0 >> 14] << ((a0 & 0x300) == 0x300))) continue;
    const bool affine = (a0 & 0x100) != 0;
    if (!affine && (a0 & 0x200)) continue;
    const u32 shape = a0 >> 14;
    if (shape == 3 || ((a0 >> 10) & 3) == 3) continue;
    const u32 a1 = e[2] | (e[3] << 8);
    const u32 size = a1 >> 14;
    const s32 width = sprite_w[shape][size];
    const s32 height = sprite_h[shape][size];
    const bool double_size = affine && (a0 & 0x200);
    const s32 box_w = double_size ? 2 * width : width;
    const s32 box_h = double_size ? 2 * height : height;
    s32 top = static_cast<s32>(a0 & 0xFF);
    if (top > 159) top -= 256;
    s32 r = line - top;
    if (r < 0 || r >= box_h) continue;
    if (a0 & 0x1000) r -= r % mosaic_h;

    s32 left = static_cast<s32>(a1 & 0x1FF);
    if (left >= 240 + margin) left -= 512;
    const u32 a2 = e[4] | (e[5] << 8);
    SpriteRow s;
    s.width = width;
    s.height = height;
    s.tile = a2 & 0x3FF;
    s.priority = (a2 >> 10) & 3;
    s.colors256 = (a0 & 0x2000) != 0;
    s.bank = s.colors256 ? 0 : a2 >> 12;
    s.mode = (a0 >> 10) & 3;
    s.one_dimensional = one_dimensional;
    s.row_step = one_dimensional ? static_cast<u32>(width / 8) : 32;
    s.bitmap_mode = bitmap_mode;
    // Box columns that land inside the picture.
    const s32 c_begin = std::max(0, -(margin + left));
    const s32 c_end = std::min(box_w, line_width - (margin + left));
    const bool mosaic_x = (a0 & 0x1000) && mosaic_w > 1;

    if (!affine) {
      const u32 ty = static_cast<u32>((a1 & 0x2000) ? height - 1 - r : r);
      const bool hflip = (a1 & 0x1000) != 0;
      if (!mosaic_x) {
        draw_plain_row(m, s, ty, hflip, margin + left, c_begin, c_end);
        continue;
      }
      for (s32 c = c_begin; c < c_end; ++c) {
        const s32 cm = mosaic_x ? c - c % mosaic_w : c;
        const u32 tx = static_cast<u32>(hflip ? width - 1 - cm : cm);
        const u32 index = sprite_texel(m, s, tx, ty);
        if (index) plot(m, s, margin + left + c, index);
      }
      continue;
    }
    const u8* params = m.oam + ((a1 >> 9) & 31) * 32;
    auto param = [&](int k) { return static_cast<s32>(static_cast<s16>(params[6 + 8 * k] | (params[7 + 8 * k] << 8))); };
    const s32 pa = param(0);
    const s32 pb = param(1);
    const s32 pc = param(2);
    const s32 pd = param(3);
    const s32 dy = r - box_h / 2;
    for (s32 c = c_begin; c < c_end; ++c) {
      const s32 dx = (mosaic_x ? c - c % mosaic_w : c) - box_w / 2;
      const s32 tx = ((dx * pa + dy * pb) >> 8) + width / 2;
      const s32 ty = ((dx * pc + dy * pd) >> 8) + height / 2;
      if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
      const u32 index = sprite_texel(m, s, static_cast<u32>(tx), static_cast<u32>(ty));
      if (index) plot(m, s, margin + left + c, index);
    }
  }
}

}  // namespace quillmere
