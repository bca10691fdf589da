// Affine and bitmap backgrounds, the reference points' per-line step and reload, forced blank.
#include <gtest/gtest.h>

#include "core/memory/bus.h"
#include "picture_scene.h"

namespace quillmere::test {
namespace {

// Fills video memory with patterns computed from their position, draws single lines through Scene
// and compares every visible pixel with a value worked out from the same formula. The internal
// reference points in affine_ref tie the cases together: index 0 is BG2 X, 1 BG3 X, 2 BG2 Y and 3
// BG3 Y. Each drawn line adds PB and PD to them, and a write to a reference register reloads them.
// Tests therefore write registers first, then set affine_ref, then draw lines in order.
struct AffineCase {
  const char* name;
  bool wrap;
  s32 ref_x;  // 20.8 fixed point
  s32 ref_y;
  s32 pa;
  s32 pc;
};

// Gives tiles 1 to 200, so each map entry points at a painted tile. The numbers repeat after 200
// entries: column 8 of row 12 is tile 1 again.
u32 affine_tile(u32 tx, u32 ty) { return (tx + ty * 16) % 200 + 1; }
// Stays within 1 to 254. Index 0 is transparent, so keeping it out means the backdrop can appear
// only where the line leaves the map.
u32 affine_pixel(u32 tile, u32 x, u32 y) { return (x + 8 * y + tile) % 254 + 1; }

class AffineBackground : public ::testing::TestWithParam<AffineCase> {};

TEST_P(AffineBackground, SamplesTheMapAlongTheLine) {
  const AffineCase c = GetParam();
  Scene s;
  s.distinct_palette();
  // An 8-bit tile takes 64 bytes, so tile 200 ends at 0x3240, far below the map at 0xF000.
  for (u32 t = 1; t <= 200; ++t) s.tile8(t * 64, [&](u32 x, u32 y) { return affine_pixel(t, x, y); });
  for (u32 ty = 0; ty < 16; ++ty)
    for (u32 tx = 0; tx < 16; ++tx) s.m.vram[0xF000 + ty * 16 + tx] = static_cast<u8>(affine_tile(tx, ty));
  s.reg(reg::dispcnt, 0x0402);                     // mode 2, BG2
  s.reg(0x0C, (30 << 8) | (c.wrap ? 0x2000 : 0));  // 128 x 128, map at 0xF000
  // The parameters are signed 8.8 values in 16-bit registers; the mask turns -64 into 0xFFC0.
  s.reg(0x20, static_cast<u32>(c.pa) & 0xFFFF);
  s.reg(0x24, static_cast<u32>(c.pc) & 0xFFFF);
  s.reg(0x22, 0x0010);  // PB: x moves 1/16 pixel per line
  s.reg(0x26, 0x0100);  // PD: y moves one pixel per line
  s.m.affine_ref[0] = c.ref_x;
  s.m.affine_ref[2] = c.ref_y;
  for (u32 y = 0; y < 3; ++y) {
    s.draw(y);
    const s32 rx = c.ref_x + static_cast<s32>(y) * 0x10;
    const s32 ry = c.ref_y + static_cast<s32>(y) * 0x100;
    for (s32 g = 0; g < 240; ++g) {
      // The shift rounds towards minus infinity, so a position just left of the map becomes -1 and
      // not 0. In the Clipped case column 0 samples x = -8 and shows the backdrop, column 8 is the
      // first inside and column 135 the last. With wrapping, -8 becomes 120.
      s32 x = (rx + g * c.pa) >> 8;
      s32 yy = (ry + g * c.pc) >> 8;
      u16 want = s.palette(0);
      if (c.wrap) {
        x &= 127;
        yy &= 127;
      }
      if (x >= 0 && yy >= 0 && x < 128 && yy < 128) {
        const u32 tile = affine_tile(static_cast<u32>(x) / 8, static_cast<u32>(yy) / 8);
        want = s.palette(affine_pixel(tile, static_cast<u32>(x) % 8, static_cast<u32>(yy) % 8));
      }
      ASSERT_EQ(s.pixel(g, y), want) << "line " << y << " column " << g;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AffineBackground,
                         ::testing::Values(AffineCase{"Clipped", false, -8 * 256, 3 * 256, 256, 0},
                                           AffineCase{"Wrapped", true, -8 * 256, 3 * 256, 256, 0},
                                           AffineCase{"RotatedClipped", false, 20 * 256, -10 * 256, 200, 90},
                                           AffineCase{"ScaledWrapped", true, 5 * 256 + 77, 100 * 256, 384, -64}),
                         [](const auto& p) { return std::string(p.param.name); });

struct BitmapCase {
  const char* name;
  u32 mode;
  bool second_frame;
};

class BitmapBackground : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapBackground, ReadsTheSelectedFrame) {
  const BitmapCase c = GetParam();
  Scene s;
  s.distinct_palette();
  // Covers both 0xA000-byte frames. The mask keeps bit 15 clear, so a halfword can be compared
  // directly as a colour in modes 3 and 5.
  for (u32 i = 0; i < 0x14000; i += 2) s.vram16(i, (i * 13 + 5) & 0x7FFF);
  s.reg(reg::dispcnt, 0x0400 | c.mode | (c.second_frame ? 0x10 : 0));
  s.m.affine_ref[0] = 0;
  s.m.affine_ref[2] = 100 * 256;
  s.draw(100);
  // Mode 3 has a single frame, too large for a second; its case sets the frame bit to show that it
  // is ignored.
  const u32 frame = (c.mode != 3 && c.second_frame) ? 0xA000 : 0;
  for (u32 x = 0; x < 240; ++x) {
    u16 want = s.palette(0);
    if (c.mode == 3) {
      want = static_cast<u16>(((2 * (100 * 240 + x)) * 13 + 5) & 0x7FFF);
    } else if (c.mode == 4) {
      const u32 off = frame + 100 * 240 + x;
      // Mode 4 holds one palette index per byte, two to a halfword, low byte first. At offset
      // 24000 the halfword is 0x42C5, so column 0 uses index 0xC5 and column 1 index 0x42.
      const u32 half = ((off & ~1u) * 13 + 5) & 0x7FFF;
      const u32 index = (off & 1) ? half >> 8 : half & 0xFF;
      want = index ? s.palette(index) : s.palette(0);
    } else if (x < 160) {  // mode 5 is 160 x 128
      want = static_cast<u16>(((frame + 2 * (100 * 160 + x)) * 13 + 5) & 0x7FFF);
    }
    ASSERT_EQ(s.pixel(static_cast<int>(x), 100), want) << "column " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapBackground,
                         ::testing::Values(BitmapCase{"Mode3", 3, true}, BitmapCase{"Mode4Frame0", 4, false},
                                           BitmapCase{"Mode4Frame1", 4, true}, BitmapCase{"Mode5Frame0", 5, false},
                                           BitmapCase{"Mode5Frame1", 5, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ReferencePoints, ForcedBlankIsWhiteAndStillAdvancesThePoints) {
  Scene s;
  s.m.set_wide_margin(10);
  s.reg(reg::dispcnt, 0x0080 | 0x0400 | 3);
  s.reg(0x22, static_cast<u32>(-3) & 0xFFFF);  // BG2PB
  s.reg(0x26, 0x0105);                         // BG2PD
  s.reg(0x32, 0x0007);                         // BG3PB
  s.reg(0x36, static_cast<u32>(-0x200) & 0xFFFF);
  s.m.affine_ref[0] = 1000;
  s.draw(5);
  s.draw(6);
  for (int i = 0; i < 260; ++i) ASSERT_EQ(s.wide_pixel(i, 5), 0x7FFF) << i;
  for (int x = 0; x < 240; ++x) ASSERT_EQ(s.pixel(x, 6), 0x7FFF) << x;
  // Two lines were drawn, so each point moved by twice its step. BG3's points move as well,
  // although only BG2 is enabled.
  EXPECT_EQ(s.m.affine_ref[0], 1000 - 6);
  EXPECT_EQ(s.m.affine_ref[2], 2 * 0x105);
  EXPECT_EQ(s.m.affine_ref[1], 14);
  EXPECT_EQ(s.m.affine_ref[3], -0x400);
}

TEST(ReferencePoints, AByteWriteToBg2xReloadsBothPoints) {
  Scene s;
  s.reg(0x28, 0x0000);
  s.reg(0x2A, 0x0800);  // BG2X = 0x08000000: bit 27 set, negative
  s.reg(0x2C, 0x1234);
  s.reg(0x2E, 0x0001);  // BG2Y = 0x11234
  // These stand in for advanced points, so a point that is not reloaded shows up as 77 or 88.
  s.m.affine_ref[0] = 77;
  s.m.affine_ref[2] = 88;
  write8(s.m, 0x04000028, 0x56);
  // Only the lowest byte changes, giving 0x08000056 in the register; bit 27 is the sign and is
  // extended through the top four bits. BG2Y is reloaded although its register was not written.
  EXPECT_EQ(s.m.affine_ref[0], static_cast<s32>(0xF8000056));
  EXPECT_EQ(s.m.affine_ref[2], 0x11234);
  EXPECT_EQ(s.m.affine_ref[1], 0);  // BG3 untouched
}

}  // namespace
}  // namespace quillmere::test
