// Text backgrounds: map sizes, scrolling, flips, 16 and 256 colours, mosaic.
#include <gtest/gtest.h>

#include "picture_scene.h"

namespace quillmere::test {
namespace {

// Draws a text background from a generated map and compares sampled lines with a simple per-pixel
// model, then checks transparency and layer order on a small hand-made scene. The same formulas
// for map entries and texels fill video memory and predict the result, so the two sides differ
// only in how scrolling, wrapping, flips and mosaic are applied. Distinct palette colours make a
// wrong texel or bank visible.
struct TextCase {
  const char* name;
  u32 size;  // BGxCNT bits 14-15
  bool colors256;
  bool flips;
  u32 hofs;
  u32 vofs;
  u32 mosaic;  // MOSAIC register; 0 = mosaic off
};

constexpr u32 screen_block = 16;  // map at 0x8000

// Yields tiles 1-40, exactly the range the test loads; a wider range would need more tiles loaded.
u32 tile_of(u32 tx, u32 ty) { return 1 + (tx * 7 + ty * 3) % 40; }
u32 entry_of(const TextCase& c, u32 tx, u32 ty) {
  u32 e = tile_of(tx, ty);
  if (c.flips) e |= ((tx + ty) % 4) << 10;  // every combination of the two flips
  // The bank bits are set only for 16-colour tiles; a 256-colour texel indexes the whole palette
  // by itself.
  if (!c.colors256) e |= ((tx + ty) % 16) << 12;
  return e;
}
// Adding 1 keeps texels at 1-15, never the transparent 0, so each pixel must come from the map and
// not the backdrop.
u32 nibble_of(u32 tile, u32 x, u32 y) { return (x + 3 * y + tile) % 15 + 1; }
u32 byte_of(u32 tile, u32 x, u32 y) { return (x + 8 * y + 5 * tile) % 255 + 1; }

class TextBackground : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextBackground, MatchesTheMapPixelByPixel) {
  const TextCase c = GetParam();
  Scene s;
  s.distinct_palette();
  const bool wide = c.size & 1;
  const bool tall = c.size & 2;
  for (u32 t = 1; t <= 40; ++t) {
    s.tile4(t * 32, [&](u32 x, u32 y) { return nibble_of(t, x, y); });
    s.tile8(0x4000 + t * 64, [&](u32 x, u32 y) { return byte_of(t, x, y); });
  }
  for (u32 ty = 0; ty < (tall ? 64u : 32u); ++ty) {
    for (u32 tx = 0; tx < (wide ? 64u : 32u); ++tx) {
      // Maps are stored as 32 x 32 blocks, left to right, then down. In a 64 x 64 map, tile (40,
      // 33) is in block 1 + 1 * 2 = 3; in a tall, narrow map the lower half is block 1.
      const u32 block = tx / 32 + (ty / 32) * (wide ? 2 : 1);
      s.vram16(screen_block * 0x800 + 2 * (block * 1024 + (ty % 32) * 32 + tx % 32), entry_of(c, tx, ty));
    }
  }
  s.reg(reg::dispcnt, 0x0100);
  // For 256 colours, 1 << 2 also moves the tile base to 0x4000, where those tiles were written.
  s.reg(0x08, (c.size << 14) | (screen_block << 8) | (c.colors256 ? 0x80 | (1 << 2) : 0) | (c.mosaic ? 0x40 : 0));
  s.reg(0x10, c.hofs);
  s.reg(0x12, c.vofs);
  s.reg(0x4C, c.mosaic);
  const u32 mosaic_w = (c.mosaic & 15) + 1;
  const u32 mosaic_h = ((c.mosaic >> 4) & 15) + 1;

  for (u32 y : {0u, 7u, 50u, 159u}) {
    s.draw(y);
    const u32 yl = y - y % mosaic_h;
    // Masking wraps at the map size: in the 512-high case, 159 + 450 = 609 becomes row 97.
    const u32 yy = (yl + c.vofs) & (tall ? 511 : 255);
    for (u32 g = 0; g < 240; ++g) {
      const u32 xx = (c.hofs + g - g % mosaic_w) & (wide ? 511 : 255);
      const u32 e = entry_of(c, xx / 8, yy / 8);
      const u32 col = (e & 0x400) ? 7 - xx % 8 : xx % 8;
      const u32 row = (e & 0x800) ? 7 - yy % 8 : yy % 8;
      const u32 entry = c.colors256 ? byte_of(e & 0x3FF, col, row) : (e >> 12) * 16 + nibble_of(e & 0x3FF, col, row);
      ASSERT_EQ(s.pixel(static_cast<int>(g), y), s.palette(entry)) << "line " << y << " column " << g;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextBackground,
                         ::testing::Values(TextCase{"Plain16", 0, false, false, 3, 5, 0},
                                           TextCase{"Flips16", 0, false, true, 250, 251, 0},
                                           TextCase{"Colors256Flips", 0, true, true, 13, 77, 0},
                                           TextCase{"Wide512", 1, false, true, 300, 9, 0},
                                           TextCase{"Tall512", 2, false, false, 17, 300, 0},
                                           TextCase{"Large512", 3, true, false, 500, 450, 0},
                                           TextCase{"Mosaic", 1, false, true, 5, 3, 0x23}),
                         [](const auto& p) { return std::string(p.param.name); });

// Column 5 lies in the transparent half of tile 1, so it shows whatever is behind BG0: the
// backdrop at first, then BG1 once enabled.
TEST(TextBackgroundPixels, ColourZeroShowsTheBackdropAndPriorityOrdersLayers) {
  Scene s;
  s.color(0, 0x1234);
  s.color(1, 0x0011);
  s.color(2, 0x0022);
  // Tile 1: left half colour 1, right half transparent. Tile 2: solid colour 2.
  s.tile4(32, [](u32 x, u32) { return x < 4 ? 1u : 0u; });
  s.tile4(64, [](u32, u32) { return 2u; });
  for (u32 i = 0; i < 1024; ++i) {
    s.vram16(0x8000 + 2 * i, 1);  // BG0 map: tile 1
    s.vram16(0x8800 + 2 * i, 2);  // BG1 map: tile 2
  }
  s.reg(0x08, (16 << 8) | 1);  // BG0 priority 1
  s.reg(0x0A, (17 << 8) | 2);  // BG1 priority 2
  s.reg(reg::dispcnt, 0x0100);
  s.draw(0);
  EXPECT_EQ(s.pixel(0, 0), 0x0011);
  EXPECT_EQ(s.pixel(5, 0), 0x1234);  // transparent over the backdrop
  s.reg(reg::dispcnt, 0x0300);
  s.draw(0);
  EXPECT_EQ(s.pixel(0, 0), 0x0011);
  EXPECT_EQ(s.pixel(5, 0), 0x0022);
  // Priority 0 beats BG0's 1, and the solid BG1 tile now hides column 0 as well.
  s.reg(0x0A, (17 << 8) | 0);  // BG1 now in front
  s.draw(0);
  EXPECT_EQ(s.pixel(0, 0), 0x0022);
}

}  // namespace
}  // namespace quillmere::test
