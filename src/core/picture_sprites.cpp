// Sprite drawing: all 128 OAM entries in order into one SpriteLine, with no per-line limit.
#include <algorithm>

#include "core/picture.h"
#include "core/picture_lanes.h"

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

// Sprite pixel (0 = transparent) of texel (tx, ty) inside the sprite, for a known colour depth.
template <bool Colors256>
inline u32 texel_at(const Machine& m, const SpriteRow& s, u32 tx, u32 ty) {
  u32 tile;
  if constexpr (Colors256) {
    tile = (s.one_dimensional ? s.tile + 2 * ((ty / 8) * (static_cast<u32>(s.width) / 8) + tx / 8)
                              : (s.tile & ~1u) + 2 * ((ty / 8) * 16 + tx / 8)) &
           0x3FF;
  } else {
    tile = (s.tile + (ty / 8) * s.row_step + tx / 8) & 0x3FF;
  }
  // In the bitmap modes the lower half of sprite VRAM holds the picture.
  if (s.bitmap_mode && tile < 512) return 0;
  if constexpr (Colors256) {
    const u32 addr = obj_vram + tile * 32 + (ty % 8) * 8 + tx % 8;
    if (addr >= vram_size) return 0;
    return m.vram[addr];
  }
  const u32 addr = obj_vram + tile * 32 + (ty % 8) * 4 + (tx % 8) / 2;
  if (addr >= vram_size) return 0;
  const u32 nibble = (m.vram[addr] >> ((tx & 1) * 4)) & 15;
  return nibble ? s.bank << 4 | nibble : 0;
}

u32 sprite_texel(const Machine& m, const SpriteRow& s, u32 tx, u32 ty) {
  return s.colors256 ? texel_at<true>(m, s, tx, ty) : texel_at<false>(m, s, tx, ty);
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

// Texel row ty of a plain sprite, eight texels per tile (one byte each, bank not yet added), tile by
// tile from the left edge of the sprite. Returns false when the whole row is transparent.
bool gather_texel_row(const Machine& m, const SpriteRow& s, u32 ty, u8* out) {
  // The row's first tile before wrapping at 1024, and the step to the next eight texels.
  u32 first;
  u32 step = 1;
  if (s.colors256) {
    first = s.one_dimensional ? s.tile + 2 * ((ty / 8) * (static_cast<u32>(s.width) / 8))
                              : (s.tile & ~1u) + 2 * ((ty / 8) * 16);
    step = 2;
  } else {
    first = s.tile + (ty / 8) * s.row_step;
  }
  u64 any = 0;
  for (s32 j = 0; j < s.width / 8; ++j) {
    const u32 tile = (first + step * static_cast<u32>(j)) & 0x3FF;
    u64 row = 0;
    // In the bitmap modes the lower half of sprite VRAM holds the picture.
    if (!(s.bitmap_mode && tile < 512)) {
      if (s.colors256) {
        // Tile 1023 of 256 colours would run past the end of VRAM: transparent.
        const u32 addr = obj_vram + tile * 32 + (ty % 8) * 8;
        if (addr + 8 <= vram_size) std::memcpy(&row, m.vram + addr, 8);
      } else {
        u32 bits;
        std::memcpy(&bits, m.vram + obj_vram + tile * 32 + (ty % 8) * 4, 4);
        // Eight 4-bit texels spread into eight bytes, texel 0 in the lowest.
        u64 x = bits;
        x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
        x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
        row = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
      }
    }
    any |= row;
    std::memcpy(out + 8 * j, &row, 8);
  }
  return any != 0;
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

// Lanes of `a` where `mask` is set, else lanes of `b`.
inline Bytes select(Bytes mask, Bytes a, Bytes b) { return (a & mask) | (b & ~mask); }

// Sixteen sprite pixels at columns p..p+15 at once, the same rule as plot_eight.
inline void plot_sixteen(SpriteLine& line, s32 p, Bytes texels, u8 bank, u8 priority, u8 semi) {
  using SignedBytes = signed char __attribute__((vector_size(16)));
  const Bytes old_priority = load16(line.priority + p);  // 0-4, so a signed compare is exact
  const Bytes lower = reinterpret_cast<Bytes>(reinterpret_cast<SignedBytes>(old_priority) >
                                              static_cast<signed char>(priority));
  const Bytes take = nonzero(texels) & lower;
  store16(line.pixel + p, select(take, texels | bank, load16(line.pixel + p)));
  store16(line.priority + p, select(take, splat(priority), old_priority));
  store16(line.semi_transparent + p, select(take, splat(semi), load16(line.semi_transparent + p)));
}

// A plain sprite's row without mosaic. Its texels are gathered once, in screen order; a row wholly
// inside the line is then plotted sixteen (or eight) columns at a time, a clipped one column by column.
void draw_plain_row(Machine& m, const SpriteRow& s, u32 ty, bool hflip, s32 origin, s32 c_begin, s32 c_end) {
  SpriteLine& line = m.obj_line;
  const u8 priority = static_cast<u8>(s.priority);
  const u8 bank = static_cast<u8>(s.bank << 4);
  const u8 semi = s.mode == 1;
  alignas(16) u8 texels[64];
  if (!gather_texel_row(m, s, ty, texels)) return;
  if (hflip) {
    // Mirrored: the tiles in the other order, each tile's texels reversed.
    const s32 tiles = s.width / 8;
    for (s32 j = 0; j < tiles / 2; ++j) {
      u64 left;
      u64 right;
      std::memcpy(&left, texels + 8 * j, 8);
      std::memcpy(&right, texels + 8 * (tiles - 1 - j), 8);
      left = __builtin_bswap64(left);
      right = __builtin_bswap64(right);
      std::memcpy(texels + 8 * j, &right, 8);
      std::memcpy(texels + 8 * (tiles - 1 - j), &left, 8);
    }
    if (tiles == 1) {
      u64 row;
      std::memcpy(&row, texels, 8);
      row = __builtin_bswap64(row);
      std::memcpy(texels, &row, 8);
    }
  }
  if (s.mode == 2) {
    for (s32 c = c_begin; c < c_end; ++c) {
      if (texels[c]) line.object_window[origin + c] = 1;
    }
    return;
  }
  if (c_begin == 0 && c_end == s.width) {
    if (s.width == 8) {
      u64 row;
      std::memcpy(&row, texels, 8);
      plot_eight(line, origin, row | bank * ones, row, priority, semi);
      return;
    }
    for (s32 c = 0; c < s.width; c += 16) plot_sixteen(line, origin + c, load16(texels + c), bank, priority, semi);
    return;
  }
  for (s32 c = c_begin; c < c_end; ++c) {
    const s32 p = origin + c;
    // Strictly lower only: among equal priorities the earlier OAM entry keeps the pixel.
    if (texels[c] && priority < line.priority[p]) {
      line.pixel[p] = static_cast<u8>(texels[c] | bank);
      line.priority[p] = priority;
      line.semi_transparent[p] = semi;
    }
  }
}

// Decodes OAM entry n, or returns false when the entry draws nothing.
bool decode_sprite(const Machine& m, u32 n, SpriteShape& sh) {
  const u8* e = m.oam + n * 8;
  const u32 a0 = e[0] | (e[1] << 8);
  const u32 a1 = e[2] | (e[3] << 8);
  const u32 a2 = e[4] | (e[5] << 8);
  const bool affine = (a0 & 0x100) != 0;
  const u32 shape = a0 >> 14;
  if ((!affine && (a0 & 0x200)) || shape == 3 || ((a0 >> 10) & 3) == 3) return false;
  const u32 size = a1 >> 14;
  const bool double_size = affine && (a0 & 0x200);
  sh.width = sprite_w[shape][size];
  sh.height = sprite_h[shape][size];
  sh.box_w = static_cast<u8>(sh.width << double_size);
  sh.box_h = static_cast<u8>(sh.height << double_size);
  s32 top = static_cast<s32>(a0 & 0xFF);
  if (top > 159) top -= 256;
  sh.top = static_cast<s16>(top);
  sh.x = static_cast<s16>(a1 & 0x1FF);
  sh.tile = static_cast<u16>(a2 & 0x3FF);
  sh.priority = static_cast<u8>((a2 >> 10) & 3);
  sh.colors256 = (a0 & 0x2000) != 0;
  sh.bank = static_cast<u8>(sh.colors256 ? 0 : a2 >> 12);
  sh.mode = static_cast<u8>((a0 >> 10) & 3);
  sh.group = static_cast<u8>((a1 >> 9) & 31);
  sh.affine = affine;
  sh.mosaic = (a0 & 0x1000) != 0;
  sh.hflip = (a1 & 0x1000) != 0;
  sh.vflip = (a1 & 0x2000) != 0;
  return true;
}

// Rebuilds the per-line entry sets and the decoded entries when OAM changed since they were built
// (usually once a frame).
void refresh_sprite_rows(Machine& m) {
  SpriteRows& rows = m.sprite_rows;
  if (rows.valid && std::memcmp(rows.oam_copy, m.oam, sizeof rows.oam_copy) == 0) return;
  std::memcpy(rows.oam_copy, m.oam, sizeof rows.oam_copy);
  std::memset(rows.entries, 0, sizeof rows.entries);
  for (u32 n = 0; n < 128; ++n) {
    SpriteShape& sh = rows.shape[n];
    if (!decode_sprite(m, n, sh)) continue;
    const s32 end = std::min(sh.top + sh.box_h, 160);
    for (s32 y = std::max<s32>(sh.top, 0); y < end; ++y) rows.entries[y][n >> 6] |= 1ull << (n & 63);
  }
  rows.valid = true;
}

// An affine sprite's box columns [c_begin, c_end) without mosaic, its texture position (fx, fy) in
// 1/256 texels from the centre stepping by (pa, pc) per column.
template <bool Colors256>
void draw_affine_row(Machine& m, const SpriteRow& s, s32 fx, s32 fy, s32 pa, s32 pc, s32 origin, s32 c_begin,
                     s32 c_end) {
  for (s32 c = c_begin; c < c_end; ++c, fx += pa, fy += pc) {
    const s32 tx = (fx >> 8) + s.width / 2;
    const s32 ty = (fy >> 8) + s.height / 2;
    if (static_cast<u32>(tx) >= static_cast<u32>(s.width) || static_cast<u32>(ty) >= static_cast<u32>(s.height)) {
      continue;
    }
    const u32 index = texel_at<Colors256>(m, s, static_cast<u32>(tx), static_cast<u32>(ty));
    if (index) plot(m, s, origin + c, index);
  }
}

// What every sprite of the line shares.
struct SpriteLineSetup {
  int margin;
  s32 line_width;
  bool one_dimensional;
  bool bitmap_mode;
  s32 mosaic_w;
  s32 mosaic_h;
};

// Draws one decoded OAM entry, known to cover the line, into the sprite line.
void draw_sprite(Machine& m, const SpriteShape& sh, s32 line, const SpriteLineSetup& setup) {
  const int margin = setup.margin;
  const s32 width = sh.width;
  const s32 height = sh.height;
  const s32 box_w = sh.box_w;
  const s32 box_h = sh.box_h;
  s32 r = line - sh.top;
  if (sh.mosaic) r -= r % setup.mosaic_h;

  s32 left = sh.x;
  if (left >= 240 + margin) left -= 512;
  SpriteRow s;
  s.width = width;
  s.height = height;
  s.tile = sh.tile;
  s.priority = sh.priority;
  s.colors256 = sh.colors256;
  s.bank = sh.bank;
  s.mode = sh.mode;
  s.one_dimensional = setup.one_dimensional;
  s.row_step = setup.one_dimensional ? static_cast<u32>(width / 8) : 32;
  s.bitmap_mode = setup.bitmap_mode;
  // Box columns that land inside the picture.
  const s32 c_begin = std::max(0, -(margin + left));
  const s32 c_end = std::min(box_w, setup.line_width - (margin + left));
  const bool mosaic_x = sh.mosaic && setup.mosaic_w > 1;
  const s32 mosaic_w = setup.mosaic_w;

  if (!sh.affine) {
    const u32 ty = static_cast<u32>(sh.vflip ? height - 1 - r : r);
    if (!mosaic_x) {
      draw_plain_row(m, s, ty, sh.hflip, margin + left, c_begin, c_end);
      return;
    }
    for (s32 c = c_begin; c < c_end; ++c) {
      const s32 cm = c - c % mosaic_w;
      const u32 tx = static_cast<u32>(sh.hflip ? width - 1 - cm : cm);
      const u32 index = sprite_texel(m, s, tx, ty);
      if (index) plot(m, s, margin + left + c, index);
    }
    return;
  }
  const u8* params = m.oam + sh.group * 32;
  auto param = [&](int k) { return static_cast<s32>(static_cast<s16>(params[6 + 8 * k] | (params[7 + 8 * k] << 8))); };
  const s32 pa = param(0);
  const s32 pb = param(1);
  const s32 pc = param(2);
  const s32 pd = param(3);
  const s32 dy = r - box_h / 2;
  if (mosaic_x) {
    for (s32 c = c_begin; c < c_end; ++c) {
      const s32 dx = c - c % mosaic_w - box_w / 2;
      const s32 tx = ((dx * pa + dy * pb) >> 8) + width / 2;
      const s32 ty = ((dx * pc + dy * pd) >> 8) + height / 2;
      if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
      const u32 index = sprite_texel(m, s, static_cast<u32>(tx), static_cast<u32>(ty));
      if (index) plot(m, s, margin + left + c, index);
    }
    return;
  }
  // Without mosaic the texture position moves by (PA, PC) per column: step it instead of multiplying.
  const s32 fx = (c_begin - box_w / 2) * pa + dy * pb;
  const s32 fy = (c_begin - box_w / 2) * pc + dy * pd;
  if (s.colors256) {
    draw_affine_row<true>(m, s, fx, fy, pa, pc, margin + left, c_begin, c_end);
  } else {
    draw_affine_row<false>(m, s, fx, fy, pa, pc, margin + left, c_begin, c_end);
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
  const u32 mosaic = io_get16(m, reg::mosaic);
  SpriteLineSetup setup;
  setup.margin = margin;
  setup.line_width = 240 + 2 * margin;
  setup.one_dimensional = (dispcnt & 0x40) != 0;
  setup.bitmap_mode = (dispcnt & 7) >= 3;
  setup.mosaic_w = static_cast<s32>(((mosaic >> 8) & 15) + 1);
  setup.mosaic_h = static_cast<s32>(((mosaic >> 12) & 15) + 1);

  refresh_sprite_rows(m);
  for (u32 half = 0; half < 2; ++half) {
    for (u64 set = m.sprite_rows.entries[y][half]; set; set &= set - 1) {
      const u32 n = half * 64 + static_cast<u32>(__builtin_ctzll(set));
      draw_sprite(m, m.sprite_rows.shape[n], static_cast<s32>(y), setup);
    }
  }
}

}  // namespace quillmere
