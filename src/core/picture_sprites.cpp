// Sprite drawing: all 128 OAM entries in order into one SpriteLine, with no per-line limit.
#include <algorithm>

#include "core/picture.h"

namespace quillmere {

namespace {

// Width and height in pixels by shape (square, wide, tall) and size.
constexpr u8 sprite_w[3][4] = {{8, 16, 32, 64}, {16, 32, 32, 64}, {8, 8, 16, 32}};
constexpr u8 sprite_h[3][4] = {{8, 16, 32, 64}, {8, 8, 16, 32}, {16, 32, 32, 64}};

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

// Sprite pixel (0 = transparent) of texel (tx, ty) inside the sprite.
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
  return nibble ? s.bank << 4 | nibble : 0;
}

inline void plot(Machine& m, const SpriteRow& s, int p, u32 pixel) {
  SpriteLine& line = m.obj_line;
  if (s.mode == 2) {
    line.object_window[p] = 1;
    return;
  }
  // Strictly lower only: among equal priorities the earlier OAM entry keeps the pixel.
  if (s.priority >= line.priority[p]) return;
  line.pixel[p] = static_cast<u8>(pixel);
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

constexpr u64 ones = 0x0101010101010101ull;
constexpr u64 highs = 0x8080808080808080ull;

inline u64 load8(const u8* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void store8(u8* p, u64 v) { std::memcpy(p, &v, 8); }

// Eight sprite pixels at columns p0..p0+7 at once: each byte lane is stored where the texel is
// opaque and the priority already there is higher (numerically) than this sprite's.
inline void plot_eight(SpriteLine& line, s32 p0, u64 row, u64 opaque_row, u8 priority, u8 semi) {
  const u64 opaque = (((opaque_row & ~highs) + ~highs) | opaque_row) & highs;
  const u64 old_priority = load8(line.priority + p0);  // lanes 0-4
  const u64 lower = (old_priority + (0x7F - priority) * ones) & highs;  // lane > priority
  const u64 take = (opaque & lower) >> 7;
  if (!take) return;
  const u64 lanes = take * 0xFF;
  store8(line.pixel + p0, (load8(line.pixel + p0) & ~lanes) | (row & lanes));
  store8(line.priority + p0, (old_priority & ~lanes) | (priority * ones & lanes));
  store8(line.semi_transparent + p0, (load8(line.semi_transparent + p0) & ~lanes) | (semi * ones & lanes));
}

// A plain sprite's row without mosaic, eight texels at a time.
void draw_plain_row(Machine& m, const SpriteRow& s, u32 ty, bool hflip, s32 origin, s32 c_begin, s32 c_end) {
  SpriteLine& line = m.obj_line;
  const u8 priority = static_cast<u8>(s.priority);
  const u8 bank = static_cast<u8>(s.bank << 4);
  const u8 semi = s.mode == 1;
  for (s32 tx0 = 0; tx0 < s.width; tx0 += 8) {
    const s32 c0 = hflip ? s.width - 8 - tx0 : tx0;  // leftmost box column these texels land on
    if (c0 + 8 <= c_begin || c0 >= c_end) continue;
    u64 row = texel_row(m, s, static_cast<u32>(tx0), ty);
    if (!row) continue;
    if (hflip) row = __builtin_bswap64(row);
    const u64 opaque_row = row;
    if (!s.colors256) row |= bank * 0x0101010101010101ull;
    const s32 k_begin = std::max(0, c_begin - c0);
    const s32 k_end = std::min(8, c_end - c0);
    const s32 p0 = origin + c0;
    if (s.mode == 2) {
      for (s32 k = k_begin; k < k_end; ++k) {
        if ((opaque_row >> (8 * k)) & 0xFF) line.object_window[p0 + k] = 1;
      }
      continue;
    }
    if (k_begin == 0 && k_end == 8) {
      plot_eight(line, p0, row, opaque_row, priority, semi);
      continue;
    }
    for (s32 k = k_begin; k < k_end; ++k) {
      const s32 p = p0 + k;
      // Strictly lower only: among equal priorities the earlier OAM entry keeps the pixel.
      if (((opaque_row >> (8 * k)) & 0xFF) && priority < line.priority[p]) {
        line.pixel[p] = static_cast<u8>(row >> (8 * k));
        line.priority[p] = priority;
        line.semi_transparent[p] = semi;
      }
    }
  }
}

// The box rows of OAM entry n, or false when the entry draws nothing.
bool sprite_box_rows(const Machine& m, u32 n, s32& top, s32& box_h) {
  const u8* e = m.oam + n * 8;
  const u32 a0 = e[0] | (e[1] << 8);
  const u32 a1 = e[2] | (e[3] << 8);
  const bool affine = (a0 & 0x100) != 0;
  const u32 shape = a0 >> 14;
  if ((!affine && (a0 & 0x200)) || shape == 3 || ((a0 >> 10) & 3) == 3) return false;
  box_h = sprite_h[shape][a1 >> 14] << ((a0 & 0x300) == 0x300);
  top = static_cast<s32>(a0 & 0xFF);
  if (top > 159) top -= 256;
  return true;
}

// Rebuilds the per-line entry sets when OAM changed since they were built (usually once a frame).
void refresh_sprite_rows(Machine& m) {
  SpriteRows& rows = m.sprite_rows;
  if (rows.valid && std::memcmp(rows.oam_copy, m.oam, sizeof rows.oam_copy) == 0) return;
  std::memcpy(rows.oam_copy, m.oam, sizeof rows.oam_copy);
  std::memset(rows.entries, 0, sizeof rows.entries);
  for (u32 n = 0; n < 128; ++n) {
    s32 top = 0;
    s32 box_h = 0;
    if (!sprite_box_rows(m, n, top, box_h)) continue;
    const s32 end = std::min(top + box_h, 160);
    for (s32 y = std::max(top, 0); y < end; ++y) rows.entries[y][n >> 6] |= 1ull << (n & 63);
  }
  rows.valid = true;
}

// Draws OAM entry n, known to cover the line, into the sprite line.
void draw_sprite(Machine& m, u32 n, s32 line, int margin, bool one_dimensional, bool bitmap_mode, s32 mosaic_w,
                 s32 mosaic_h) {
  const s32 line_width = 240 + 2 * margin;
  const u8* e = m.oam + n * 8;
  const u32 a0 = e[0] | (e[1] << 8);
  const bool affine = (a0 & 0x100) != 0;
  const u32 shape = a0 >> 14;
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
      return;
    }
    for (s32 c = c_begin; c < c_end; ++c) {
      const s32 cm = mosaic_x ? c - c % mosaic_w : c;
      const u32 tx = static_cast<u32>(hflip ? width - 1 - cm : cm);
      const u32 index = sprite_texel(m, s, tx, ty);
      if (index) plot(m, s, margin + left + c, index);
    }
    return;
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
  const s32 line = static_cast<s32>(y);

  refresh_sprite_rows(m);
  for (u32 half = 0; half < 2; ++half) {
    for (u64 set = m.sprite_rows.entries[y][half]; set; set &= set - 1) {
      const u32 n = half * 64 + static_cast<u32>(__builtin_ctzll(set));
      draw_sprite(m, n, line, margin, one_dimensional, bitmap_mode, mosaic_w, mosaic_h);
    }
  }
}

}  // namespace quillmere
