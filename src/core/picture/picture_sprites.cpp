// Sprite drawing: all 128 OAM entries in order into one SpriteLine, with no per-line limit. Whatever
// its kind (plain, mirrored, affine, mosaic), a sprite's part of the line is first read into a row of
// texels, which one shared rule then plots into the line.
#include <algorithm>

#include "core/picture/picture.h"
#include "core/picture/picture_lanes.h"

namespace quillmere {

namespace {

// Width and height in pixels by shape (square, wide, tall) and size.
constexpr u8 sprite_w[3][4] = {{8, 16, 32, 64}, {16, 32, 32, 64}, {8, 8, 16, 32}};
constexpr u8 sprite_h[3][4] = {{8, 16, 32, 64}, {8, 8, 16, 32}, {16, 32, 32, 64}};

constexpr u32 obj_vram = 0x10000;

// What every sprite of the line shares.
struct SpriteLineSetup {
  int margin;
  s32 line_width;
  bool one_dimensional;
  bool bitmap_mode;
  s32 mosaic_w;
  s32 mosaic_h;
};

// Where a sprite's tiles lie: the tile of texel (tx, ty), before wrapping at 1024, is
// base + (ty / 8) * row_stride + (tx / 8) * step. 256-colour tiles take two tile numbers each.
struct TileLayout {
  u32 base;
  u32 step;
  u32 row_stride;
};

inline TileLayout tile_layout(const SpriteShape& sh, const SpriteLineSetup& setup) {
  if (sh.colors256) {
    return setup.one_dimensional ? TileLayout{sh.tile, 2, 2 * (sh.width / 8u)} : TileLayout{sh.tile & ~1u, 2, 32};
  }
  return {sh.tile, 1, setup.one_dimensional ? sh.width / 8u : 32};
}

// In the bitmap modes the lower half of sprite VRAM holds the picture: those tiles stay transparent.
inline bool tile_hidden(const SpriteLineSetup& setup, u32 tile) { return setup.bitmap_mode && tile < 512; }

// Texel (tx, ty) of the sprite: the colour number, 0 = transparent (the bank is added when plotted).
template <bool Colors256>
inline u32 texel_at(const Machine& m, const TileLayout& layout, const SpriteLineSetup& setup, u32 tx, u32 ty) {
  const u32 tile = (layout.base + (ty / 8) * layout.row_stride + (tx / 8) * layout.step) & 0x3FF;
  if (tile_hidden(setup, tile)) return 0;
  if constexpr (Colors256) {
    const u32 addr = obj_vram + tile * 32 + (ty % 8) * 8 + tx % 8;
    return addr < vram_size ? m.vram[addr] : 0;  // tile 1023 runs past the end of VRAM
  } else {
    return (m.vram[obj_vram + tile * 32 + (ty % 8) * 4 + (tx % 8) / 2] >> ((tx & 1) * 4)) & 15;
  }
}

u32 texel(const Machine& m, const SpriteShape& sh, const SpriteLineSetup& setup, u32 tx, u32 ty) {
  const TileLayout layout = tile_layout(sh, setup);
  return sh.colors256 ? texel_at<true>(m, layout, setup, tx, ty) : texel_at<false>(m, layout, setup, tx, ty);
}

// Texels 0 .. width-1 of texel row ty, tile by tile; false when all of them are transparent.
bool gather_row(const Machine& m, const SpriteShape& sh, const SpriteLineSetup& setup, u32 ty, u8* out) {
  const TileLayout layout = tile_layout(sh, setup);
  const u32 first = layout.base + (ty / 8) * layout.row_stride;
  const u32 tiles = sh.width / 8u;
  if (sh.colors256) {
    u64 any = 0;
    for (u32 j = 0; j < tiles; ++j) {
      const u32 tile = (first + 2 * j) & 0x3FF;
      const u32 addr = obj_vram + tile * 32 + (ty % 8) * 8;
      u64 texels = 0;
      if (!tile_hidden(setup, tile) && addr + 8 <= vram_size) std::memcpy(&texels, m.vram + addr, 8);
      any |= texels;
      std::memcpy(out + 8 * j, &texels, 8);
    }
    return any != 0;
  }
  // Each tile's row of eight 4-bit texels, then four tiles at a time the low nibble of each byte
  // becomes the left texel of its two.
  alignas(16) u32 words[8] = {};
  u32 any = 0;
  for (u32 j = 0; j < tiles; ++j) {
    const u32 tile = (first + j) & 0x3FF;
    if (!tile_hidden(setup, tile)) std::memcpy(&words[j], m.vram + obj_vram + tile * 32 + (ty % 8) * 4, 4);
    any |= words[j];
  }
  if (!any) return false;
  for (u32 j = 0; j < tiles; j += 4) {
    const Bytes packed = load16(words + j);
    const Bytes left = packed & 0x0F;
    const Bytes right = packed >> 4;
    if (tiles == 1) {
      const Bytes both = interleave_low(left, right);
      std::memcpy(out, &both, 8);
      break;
    }
    store16(out + 8 * j, interleave_low(left, right));
    if (j + 2 < tiles) store16(out + 8 * j + 16, interleave_high(left, right));
  }
  return true;
}

// A horizontally flipped sprite shows its row in the other order.
void mirror_row(u8* texels, s32 width) {
  if (width == 8) {
    u64 row;
    std::memcpy(&row, texels, 8);
    row = __builtin_bswap64(row);
    std::memcpy(texels, &row, 8);
    return;
  }
  auto reversed = [](Bytes v) {
    return __builtin_shufflevector(v, v, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  };
  for (s32 a = 0, b = width - 16; a <= b; a += 16, b -= 16) {
    const Bytes low = load16(texels + a);
    const Bytes high = load16(texels + b);
    store16(texels + a, reversed(high));
    store16(texels + b, reversed(low));
  }
}

// Texels of an affine sprite's box columns [c_begin, c_end) without mosaic: the texture position
// (fx, fy), in 1/256 texels from the centre, moves by (pa, pc) per column. Eight columns at a time
// their texel addresses, then the texels one by one; `out` must hold seven bytes past c_end.
template <bool Colors256>
void affine_row(const Machine& m, const SpriteShape& sh, const SpriteLineSetup& setup, s32 fx, s32 fy, s32 pa, s32 pc,
                s32 c_begin, s32 c_end, u8* out) {
  using Ints = s32 __attribute__((vector_size(32)));
  using Uints = u32 __attribute__((vector_size(32)));
  const TileLayout layout = tile_layout(sh, setup);
  const Ints lane = {0, 1, 2, 3, 4, 5, 6, 7};
  Ints x = fx + lane * pa;
  Ints y = fy + lane * pc;
  const Uints width = Uints{} + sh.width;
  const Uints height = Uints{} + sh.height;
  for (s32 c = c_begin; c < c_end; c += 8, x += 8 * pa, y += 8 * pc) {
    const Uints tx = reinterpret_cast<Uints>((x >> 8) + sh.width / 2);
    const Uints ty = reinterpret_cast<Uints>((y >> 8) + sh.height / 2);
    Uints shown = reinterpret_cast<Uints>((tx < width) & (ty < height));
    const Uints tile = (layout.base + (ty >> 3) * layout.row_stride + (tx >> 3) * layout.step) & 0x3FF;
    if (setup.bitmap_mode) shown &= reinterpret_cast<Uints>(tile >= 512);
    Uints addr;
    Uints shift{};
    if constexpr (Colors256) {
      addr = obj_vram + tile * 32 + (ty & 7) * 8 + (tx & 7);
      shown &= reinterpret_cast<Uints>(addr < vram_size);  // tile 1023 runs past the end of VRAM
    } else {
      addr = obj_vram + tile * 32 + (ty & 7) * 4 + (tx & 7) / 2;
      shift = (tx & 1) * 4;
    }
    addr &= shown;  // outside the sprite: address 0, then masked to transparent
    alignas(32) u32 at[8];
    alignas(32) u32 by[8];
    alignas(32) u32 mask[8];
    std::memcpy(at, &addr, sizeof at);
    std::memcpy(by, &shift, sizeof by);
    std::memcpy(mask, &shown, sizeof mask);
    for (int k = 0; k < 8; ++k) {
      out[c + k] = static_cast<u8>((m.vram[at[k]] >> by[k]) & (Colors256 ? 0xFF : 0x0F) & mask[k]);
    }
  }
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
  const u64 old_priority = load8(line.priority + p0);                   // lanes 0-4
  const u64 lower = (old_priority + (0x7F - priority) * ones) & highs;  // lane > priority
  const u64 take = (opaque & lower) >> 7;
  if (!take) return;
  const u64 lanes = take * 0xFF;
  store8(line.pixel + p0, (load8(line.pixel + p0) & ~lanes) | (row & lanes));
  store8(line.priority + p0, (old_priority & ~lanes) | (priority * ones & lanes));
  store8(line.semi_transparent + p0, (load8(line.semi_transparent + p0) & ~lanes) | (semi * ones & lanes));
}

// Sixteen sprite pixels at columns p..p+15 at once, the same rule as plot_eight.
inline void plot_sixteen(SpriteLine& line, s32 p, Bytes texels, u8 bank, u8 priority, u8 semi) {
  using SignedBytes = signed char __attribute__((vector_size(16)));
  const Bytes old_priority = load16(line.priority + p);  // 0-4, so a signed compare is exact
  const Bytes lower =
      reinterpret_cast<Bytes>(reinterpret_cast<SignedBytes>(old_priority) > static_cast<signed char>(priority));
  const Bytes take = nonzero(texels) & lower;
  store16(line.pixel + p, select(take, texels | bank, load16(line.pixel + p)));
  store16(line.priority + p, select(take, splat(priority), old_priority));
  store16(line.semi_transparent + p, select(take, splat(semi), load16(line.semi_transparent + p)));
}

// The eight texels of a 16-colour tile row in the other order (nibble 0 <-> nibble 7).
inline u32 reverse_nibbles(u32 x) {
  x = __builtin_bswap32(x);
  return ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
}

// Texel row ty of a plain (not affine, no horizontal mosaic) 16-colour sprite that lies wholly inside
// the line, plotted straight from its tile words: each 32-bit word is a tile's eight texels, two words
// make sixteen columns.
void plot_tile_words(SpriteLine& line, const Machine& m, const SpriteShape& sh, const SpriteLineSetup& setup, u32 ty,
                     s32 origin) {
  const TileLayout layout = tile_layout(sh, setup);
  const u32 first = layout.base + (ty / 8) * layout.row_stride;
  const u8* tile_rows = m.vram + obj_vram + (ty % 8) * 4;
  const u32 tiles = sh.width / 8u;
  // The texels of box tile j (from the left), mirrored when the sprite is.
  auto word = [&](u32 j) -> u64 {
    const u32 tile = (first + (sh.hflip ? tiles - 1 - j : j)) & 0x3FF;
    if (tile_hidden(setup, tile)) return 0;
    u32 w;
    std::memcpy(&w, tile_rows + tile * 32, 4);
    return sh.hflip ? reverse_nibbles(w) : w;
  };
  const u8 bank = static_cast<u8>(sh.bank << 4);
  const u8 semi = sh.mode == 1;
  // The low nibble of each byte is the left texel of its two.
  auto spread = [](u64 packed) {
    Bytes v{};
    std::memcpy(&v, &packed, 8);
    return interleave_low(v & 0x0F, v >> 4);
  };
  if (tiles == 1) {
    const u64 w = word(0);
    if (!w) return;
    u64 row;
    const Bytes texels = spread(w);
    std::memcpy(&row, &texels, 8);
    plot_eight(line, origin, row | bank * ones, row, sh.priority, semi);
    return;
  }
  for (u32 j = 0; j < tiles; j += 2) {
    const u64 packed = word(j) | word(j + 1) << 32;
    if (packed) plot_sixteen(line, origin + static_cast<s32>(8 * j), spread(packed), bank, sh.priority, semi);
  }
}

// Plots box columns [c_begin, c_end) of a sprite's texel row, box column c at line column origin + c.
// A row wholly inside the line goes sixteen (or eight) columns at a time, a clipped one column by column.
void plot_row(SpriteLine& line, const SpriteShape& sh, const u8* texels, s32 origin, s32 c_begin, s32 c_end) {
  if (sh.mode == 2) {
    for (s32 c = c_begin; c < c_end; ++c) {
      if (texels[c]) line.object_window[origin + c] = 1;
    }
    return;
  }
  const u8 priority = sh.priority;
  const u8 bank = static_cast<u8>(sh.bank << 4);
  const u8 semi = sh.mode == 1;
  if (c_begin == 0 && c_end == sh.box_w) {
    if (sh.box_w == 8) {
      u64 row;
      std::memcpy(&row, texels, 8);
      plot_eight(line, origin, row | bank * ones, row, priority, semi);
      return;
    }
    for (s32 c = 0; c < sh.box_w; c += 16) plot_sixteen(line, origin + c, load16(texels + c), bank, priority, semi);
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

// Rebuilds the per-line entry sets and the decoded entries when OAM was written since they were
// built (usually once a frame).
void refresh_sprite_rows(Machine& m) {
  if (!m.oam_changed) return;
  m.oam_changed = false;
  SpriteRows& rows = m.sprite_rows;
  std::memset(rows.entries, 0, sizeof rows.entries);
  for (u32 n = 0; n < 128; ++n) {
    SpriteShape& sh = rows.shape[n];
    if (!decode_sprite(m, n, sh)) continue;
    const s32 end = std::min(sh.top + sh.box_h, 160);
    for (s32 y = std::max<s32>(sh.top, 0); y < end; ++y) rows.entries[y][n >> 6] |= 1ull << (n & 63);
  }
}

// Draws one decoded OAM entry, known to cover the line, into the sprite line.
void draw_sprite(SpriteLine& line, const Machine& m, const SpriteShape& sh, s32 y, const SpriteLineSetup& setup) {
  s32 left = sh.x;
  if (left >= 240 + setup.margin) left -= 512;
  const s32 origin = setup.margin + left;
  // Box columns that land inside the picture.
  const s32 c_begin = std::max(0, -origin);
  const s32 c_end = std::min<s32>(sh.box_w, setup.line_width - origin);
  if (c_begin >= c_end) return;
  s32 r = y - sh.top;
  if (sh.mosaic) r -= r % setup.mosaic_h;
  const s32 mosaic_w = setup.mosaic_w;
  const bool mosaic_x = sh.mosaic && mosaic_w > 1;
  const s32 width = sh.width;
  const s32 height = sh.height;

  alignas(16) u8 texels[128 + 8];  // the affine rows fill whole groups of eight
  if (!sh.affine) {
    const u32 ty = static_cast<u32>(sh.vflip ? height - 1 - r : r);
    if (!mosaic_x) {
      if (!sh.colors256 && sh.mode != 2 && c_begin == 0 && c_end == sh.box_w) {
        plot_tile_words(line, m, sh, setup, ty, origin);
        return;
      }
      if (!gather_row(m, sh, setup, ty, texels)) return;
      if (sh.hflip) mirror_row(texels, width);
    } else {
      for (s32 c = c_begin; c < c_end; ++c) {
        const s32 cm = c - c % mosaic_w;
        texels[c] = static_cast<u8>(texel(m, sh, setup, static_cast<u32>(sh.hflip ? width - 1 - cm : cm), ty));
      }
    }
  } else {
    const u8* params = m.oam + sh.group * 32;
    auto param = [&](int k) {
      return static_cast<s32>(static_cast<s16>(params[6 + 8 * k] | (params[7 + 8 * k] << 8)));
    };
    const s32 pa = param(0);
    const s32 pb = param(1);
    const s32 pc = param(2);
    const s32 pd = param(3);
    const s32 dx0 = -sh.box_w / 2;
    const s32 dy = r - sh.box_h / 2;
    if (!mosaic_x) {
      // Stepping the texture position per column gives exactly the products dx * pa + dy * pb.
      const s32 fx = (c_begin + dx0) * pa + dy * pb;
      const s32 fy = (c_begin + dx0) * pc + dy * pd;
      if (sh.colors256) {
        affine_row<true>(m, sh, setup, fx, fy, pa, pc, c_begin, c_end, texels);
      } else {
        affine_row<false>(m, sh, setup, fx, fy, pa, pc, c_begin, c_end, texels);
      }
    } else {
      for (s32 c = c_begin; c < c_end; ++c) {
        const s32 dx = c - c % mosaic_w + dx0;
        const s32 tx = ((dx * pa + dy * pb) >> 8) + width / 2;
        const s32 ty = ((dx * pc + dy * pd) >> 8) + height / 2;
        const bool inside = tx >= 0 && ty >= 0 && tx < width && ty < height;
        texels[c] = inside ? static_cast<u8>(texel(m, sh, setup, static_cast<u32>(tx), static_cast<u32>(ty))) : 0;
      }
    }
  }
  plot_row(line, sh, texels, origin, c_begin, c_end);
}

}  // namespace

void clear_sprites(Machine& m) {
  std::memset(m.obj_line.priority, 4, sizeof m.obj_line.priority);
  std::memset(m.obj_line.semi_transparent, 0, sizeof m.obj_line.semi_transparent);
  std::memset(m.obj_line.object_window, 0, sizeof m.obj_line.object_window);
}

QM_LINE_STEP void draw_sprites(Machine& m, u32 y, int margin) {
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
      draw_sprite(m.obj_line, m, m.sprite_rows.shape[n], static_cast<s32>(y), setup);
    }
  }
}

}  // namespace quillmere
