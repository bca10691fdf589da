// Sprites: shapes, flips, mappings, colour depths, affine and double size, mosaic, priorities,
// wrapping at 512 with the widescreen margin, and the bitmap-mode tile rule.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/bios/bios.h"
#include "core/memory/bus.h"
#include "picture_scene.h"

namespace quillmere::test {
namespace {

// Sprite tiles: 16-colour tile t has pixel (x, y) = (x + 2y + t) % 15 + 1; 256-colour pixel
// (x + 8y + 3t) % 250 + 1. Written into sprite VRAM for tiles 0-1023.
u32 nib(u32 t, u32 x, u32 y) { return (x + 2 * y + t) % 15 + 1; }
u32 byte(u32 t, u32 x, u32 y) { return (x + 8 * y + 3 * t) % 250 + 1; }

struct SpriteCase {
  const char* name;
  u32 a0;  // y = 10 is filled in by the test
  u32 a1;  // x = 30
  u32 a2;
  bool one_dimensional;
  // Expected sprite palette entry (256-511) at box column c and row r, or 0 for no pixel.
  std::function<u32(s32 c, s32 r)> expect;
  s32 box_w;
  s32 box_h;
};

// The 16-colour texel (tx, ty) of a sprite starting at tile `tile` that is `tiles_w` tiles wide.
u32 texel16(u32 tile, u32 row_step, u32 bank, s32 tx, s32 ty) {
  const u32 t = (tile + static_cast<u32>(ty / 8) * row_step + static_cast<u32>(tx / 8)) & 0x3FF;
  return 256 + bank * 16 + nib(t, static_cast<u32>(tx % 8), static_cast<u32>(ty % 8));
}

class SpriteDrawing : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteDrawing, DrawsEveryRowOfItsBox) {
  const SpriteCase c = GetParam();
  Scene s;
  s.distinct_palette();
  for (u32 t = 0; t < 1024; ++t) s.tile4(0x10000 + t * 32, [&](u32 x, u32 y) { return nib(t, x, y); });
  if (c.a0 & 0x2000) {
    for (u32 t = 0; t < 1022; t += 2) s.tile8(0x10000 + t * 32, [&](u32 x, u32 y) { return byte(t, x, y); });
  }
  for (u32 n = 0; n < 128; ++n) s.sprite(n, 0x0200, 0, 0);  // all others disabled
  s.sprite(0, c.a0 | 10, c.a1 | 30, c.a2);
  s.sprite_affine(0, 0x0100, 0, 0, 0x0100);
  s.sprite_affine(1, 0x0080, 0x0040, static_cast<s32>(-0x0030), 0x0120);
  s.reg(reg::dispcnt, 0x1000 | (c.one_dimensional ? 0x40 : 0));
  s.reg(0x4C, 0x2100);  // sprite mosaic 2 wide, 3 high
  for (s32 r = -1; r <= c.box_h; ++r) {
    const u32 y = static_cast<u32>(10 + r);
    s.draw(y);
    for (s32 x = 0; x < 240; ++x) {
      const s32 col = x - 30;
      const bool inside = r >= 0 && r < c.box_h && col >= 0 && col < c.box_w;
      const u32 entry = inside ? c.expect(col, r) : 0;
      ASSERT_EQ(s.pixel(x, y), entry ? s.palette(entry) : s.palette(0)) << "row " << r << " column " << col;
    }
  }
}

const SpriteCase sprite_cases[] = {
    {"Square8", 0, 0, 5 | (3u << 12), false, [](s32 c, s32 r) { return texel16(5, 32, 3, c, r); }, 8, 8},
    {"Wide32x16TwoD", 1u << 14, 2u << 14, 40, false, [](s32 c, s32 r) { return texel16(40, 32, 0, c, r); }, 32, 16},
    {"Tall16x32OneD", 2u << 14, 2u << 14, 40, true, [](s32 c, s32 r) { return texel16(40, 2, 0, c, r); }, 16, 32},
    {"FlippedBoth", 0, (1u << 14) | 0x3000, 7, true, [](s32 c, s32 r) { return texel16(7, 2, 0, 15 - c, 15 - r); }, 16,
     16},
    {"Colors256TwoD", 0x2000, 1u << 14, 9, false,
     [](s32 c, s32 r) {
       const u32 t = ((9u & ~1u) + 2 * (static_cast<u32>(r / 8) * 16 + static_cast<u32>(c / 8))) & 0x3FF;
       return 256 + byte(t, static_cast<u32>(c % 8), static_cast<u32>(r % 8));
     },
     16, 16},
    {"Colors256OneD", 0x2000, 1u << 14, 10, true,
     [](s32 c, s32 r) {
       const u32 t = (10 + 2 * (static_cast<u32>(r / 8) * 2 + static_cast<u32>(c / 8))) & 0x3FF;
       return 256 + byte(t, static_cast<u32>(c % 8), static_cast<u32>(r % 8));
     },
     16, 16},
    {"AffineIdentityDoubleSize", 0x0300, 1u << 14, 12, true,
     [](s32 c, s32 r) {
       const s32 tx = c - 16 + 8;
       const s32 ty = r - 16 + 8;
       return (tx < 0 || ty < 0 || tx >= 16 || ty >= 16) ? 0u : texel16(12, 2, 0, tx, ty);
     },
     32, 32},
    {"AffineRotated", 0x0100, (1u << 14) | (1u << 9), 12, true,
     [](s32 c, s32 r) {
       const s32 dx = c - 8;
       const s32 dy = r - 8;
       const s32 tx = ((dx * 0x80 + dy * 0x40) >> 8) + 8;
       const s32 ty = ((dx * -0x30 + dy * 0x120) >> 8) + 8;
       return (tx < 0 || ty < 0 || tx >= 16 || ty >= 16) ? 0u : texel16(12, 2, 0, tx, ty);
     },
     16, 16},
    {"Flipped64Wide", 0, (3u << 14) | 0x1000, 16 | (2u << 12), true,
     [](s32 c, s32 r) { return texel16(16, 8, 2, 63 - c, r); }, 64, 64},
    {"Colors256Flipped32x16", 0x2000 | (1u << 14), (2u << 14) | 0x1000, 20, false,
     [](s32 c, s32 r) {
       const s32 cc = 31 - c;
       const u32 t = (20 + 2 * (static_cast<u32>(r / 8) * 16 + static_cast<u32>(cc / 8))) & 0x3FF;
       return 256 + byte(t, static_cast<u32>(cc % 8), static_cast<u32>(r % 8));
     },
     32, 16},
    {"Mosaic", 0x1000, 1u << 14, 3, true, [](s32 c, s32 r) { return texel16(3, 2, 0, c - c % 2, r - r % 3); }, 16, 16},
};

INSTANTIATE_TEST_SUITE_P(Cases, SpriteDrawing, ::testing::ValuesIn(sprite_cases),
                         [](const auto& p) { return std::string(p.param.name); });

class SpritePriorities : public ::testing::Test {
 protected:
  Scene s;
  void SetUp() override {
    for (u32 n = 0; n < 128; ++n) s.sprite(n, 0x0200, 0, 0);
    s.tile4(0x10000 + 1 * 32, [](u32, u32) { return 1u; });
    s.tile4(0x10000 + 2 * 32, [](u32, u32) { return 2u; });
    s.color(256 + 1, 0x0101);
    s.color(256 + 2, 0x0202);
    s.color(0, 0x7000);
    s.reg(reg::dispcnt, 0x1000);
  }
};

TEST_F(SpritePriorities, EqualPrioritiesKeepTheLowerOamEntry) {
  s.sprite(5, 0, 100, 1 | (1u << 10));
  s.sprite(3, 0, 104, 2 | (1u << 10));
  s.draw(0);
  EXPECT_EQ(s.pixel(100, 0), 0x0101);
  EXPECT_EQ(s.pixel(104, 0), 0x0202);  // entry 3 wins the overlap
  EXPECT_EQ(s.pixel(111, 0), 0x0202);
  EXPECT_EQ(s.pixel(112, 0), 0x7000);
}

TEST_F(SpritePriorities, ALowerPriorityNumberWinsWhateverTheOamOrder) {
  s.sprite(2, 0, 100, 1 | (2u << 10));
  s.sprite(9, 0, 104, 2 | (1u << 10));
  s.draw(0);
  EXPECT_EQ(s.pixel(104, 0), 0x0202);
  EXPECT_EQ(s.pixel(103, 0), 0x0101);
}

TEST_F(SpritePriorities, XOf500WrapsToTheLeftEdgeWithAndWithoutMargin) {
  for (u32 t = 20; t < 24; ++t) s.tile4(0x10000 + t * 32, [](u32, u32) { return 1u; });
  s.reg(reg::dispcnt, 0x1040);
  s.sprite(0, 0, 500 | (1u << 14), 20);  // 16 x 16 from column -12
  s.draw(0);
  for (int x = 0; x < 240; ++x) EXPECT_EQ(s.pixel(x, 0), x < 4 ? 0x0101 : 0x7000) << x;
  s.m.set_wide_margin(22);
  s.draw(0);
  // Picture columns 10-25 of the sprite line; the side columns themselves stay black without a room.
  for (int i = 0; i < 284; ++i) EXPECT_EQ(s.m.obj_line.priority[i] == 0, i >= 10 && i < 26) << i;
  for (int x = 0; x < 240; ++x) EXPECT_EQ(s.pixel(x, 0), x < 4 ? 0x0101 : 0x7000) << x;
  // At x = 250 a margin of 22 keeps the sprite on the right instead of wrapping it.
  s.sprite(0, 0, 250 | (1u << 14), 20);
  s.draw(0);
  for (int i = 0; i < 284; ++i) EXPECT_EQ(s.m.obj_line.priority[i] == 0, i >= 272) << i;
  s.m.set_wide_margin(0);
  s.draw(0);
  for (int x = 0; x < 240; ++x) EXPECT_EQ(s.pixel(x, 0), 0x7000) << x;
}

TEST_F(SpritePriorities, BitmapModesSkipTilesBelow512) {
  s.tile4(0x10000 + 513 * 32, [](u32, u32) { return 1u; });
  s.sprite(0, 0, 0, 1);
  s.sprite(1, 0, 20, 513);
  s.reg(reg::dispcnt, 0x1003);  // mode 3, BG2 off
  s.draw(0);
  EXPECT_EQ(s.pixel(0, 0), 0x7000);
  EXPECT_EQ(s.pixel(20, 0), 0x0101);
  s.reg(reg::dispcnt, 0x1000);
  s.draw(0);
  EXPECT_EQ(s.pixel(0, 0), 0x0101);
}

// 256-colour tile 1023 has only its first four rows inside VRAM; the rows past the end are transparent.
TEST_F(SpritePriorities, A256ColourTileRunningPastVramIsTransparent) {
  for (u32 i = 0x10000 + 1021 * 32; i < 0x18000; ++i) s.m.vram[i] = 5;
  s.color(256 + 5, 0x0505);
  s.reg(reg::dispcnt, 0x1040);
  s.sprite(0, 0x2000 | (1u << 14), 100, 1021);  // 16 x 8, tiles 1021 and 1023
  for (u32 y : {0u, 3u, 4u, 7u}) {
    s.draw(y);
    for (int x = 96; x < 120; ++x) {
      const bool drawn = x >= 100 && (x < 108 || (x < 116 && y < 4));
      EXPECT_EQ(s.pixel(x, y), drawn ? 0x0505 : 0x7000) << x << "," << y;
    }
  }
}

TEST_F(SpritePriorities, SpritesHiddenWhenDisabledInDispcnt) {
  s.sprite(0, 0, 0, 1);
  s.reg(reg::dispcnt, 0x0000);
  s.draw(0);
  EXPECT_EQ(s.pixel(0, 0), 0x7000);
}

// Every way a game changes OAM between two lines reaches the next line's sprites: sprite 0 moves
// from column 30 to column 100 (or disappears) between line 5 and line 6.
struct OamChange {
  const char* name;
  std::function<void(Scene&)> change;  // the Scene's OAM holds sprite 0 at column 30 before
  int now_at;                          // -1: sprite 0 is gone
};

class OamWrites : public ::testing::TestWithParam<OamChange> {};

TEST_P(OamWrites, ReachTheNextLine) {
  Scene s;
  s.color(256 + 5, 0x0505);
  s.tile4(0x10000 + 32, [](u32, u32) { return 5; });
  for (u32 n = 1; n < 128; ++n) s.sprite(n, 0x0200, 0, 0);
  s.sprite(0, 0, 30, 1);  // 8 x 8 at (30, 0)
  s.reg(reg::dispcnt, 0x1000);
  s.draw(5);
  ASSERT_EQ(s.pixel(30, 5), 0x0505);
  GetParam().change(s);
  s.draw(6);
  for (int x : {30, 100}) EXPECT_EQ(s.pixel(x, 6), x == GetParam().now_at ? 0x0505 : s.palette(0)) << x;
}

// Attribute 1 of sprite 0 with column 100, the same for every path.
constexpr u32 moved_a1 = 100;

// OAM's first 32 bytes in EWRAM at 0x02000000, with sprite 0 moved there.
void stage_moved_oam(Machine& m) {
  std::memcpy(m.ewram, m.oam, 32);
  m.ewram[2] = static_cast<u8>(moved_a1);
  m.ewram[3] = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, OamWrites,
    ::testing::Values(OamChange{"CpuHalfwordStore", [](Scene& s) { write16(s.m, 0x07000002, moved_a1); }, 100},
                      OamChange{"CpuWordStore", [](Scene& s) { write32(s.m, 0x07000000, moved_a1 << 16); }, 100},
                      OamChange{"CpuByteStoreIsIgnored", [](Scene& s) { write8(s.m, 0x07000002, moved_a1); }, 30},
                      OamChange{"ImmediateDma",
                                [](Scene& s) {
                                  stage_moved_oam(s.m);
                                  write32(s.m, 0x040000D4, 0x02000000);  // DMA 3: source, destination, count
                                  write32(s.m, 0x040000D8, 0x07000000);
                                  write16(s.m, 0x040000DC, 8);
                                  write16(s.m, 0x040000DE, 0x8400);  // immediate, 32-bit
                                },
                                100},
                      OamChange{"CpuSet",
                                [](Scene& s) {
                                  stage_moved_oam(s.m);
                                  s.m.cpu.r[0] = 0x02000002;
                                  s.m.cpu.r[1] = 0x07000002;
                                  s.m.cpu.r[2] = 1;  // one halfword
                                  bios_call(s.m, 0x0B);
                                },
                                100},
                      OamChange{"CpuFastSet",
                                [](Scene& s) {
                                  stage_moved_oam(s.m);
                                  s.m.cpu.r[0] = 0x02000000;
                                  s.m.cpu.r[1] = 0x07000000;
                                  s.m.cpu.r[2] = 8;
                                  bios_call(s.m, 0x0C);
                                },
                                100},
                      OamChange{"RegisterRamReset",
                                [](Scene& s) {
                                  s.m.cpu.r[0] = 0x10;  // OAM only
                                  bios_call(s.m, 0x01);
                                  s.reg(reg::dispcnt, 0x1000);  // the call also sets forced blank
                                },
                                -1},
                      OamChange{"SnapshotLoad",
                                [](Scene& s) {
                                  write16(s.m, 0x07000002, moved_a1);
                                  const std::vector<u8> moved = s.m.save_snapshot();
                                  write16(s.m, 0x07000002, 30);
                                  s.draw(5);  // the rows are built from column 30 again
                                  ASSERT_TRUE(s.m.load_snapshot(moved).ok);
                                },
                                100}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillmere::test
