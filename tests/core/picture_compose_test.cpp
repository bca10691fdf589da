// Windows and colour effects: which layers a column shows, and alpha blending, brightening, darkening.
#include <gtest/gtest.h>

#include <algorithm>

#include "picture_scene.h"

namespace quillmere::test {
namespace {

// Builds one fixed stack of solid layers and checks which colour comes out of each column when
// windows or colour effects are switched on. The fixture fills palette, tiles, maps and OAM once
// per test. A test then changes only the display registers or a sprite entry, draws a line, and
// reads the frame buffer back, so register writes must come before the draw. Expected effect
// colours are worked out here by separate arithmetic on 5-bit channels.
constexpr u16 bg0_color = 0x7C1F;     // magenta-ish: red 31, blue 31
constexpr u16 bg1_color = 0x03E0;     // green 31
constexpr u16 sprite_color = 0x2108;  // 8, 8, 8
constexpr u16 backdrop = 0x0C63;      // 3, 3, 3

// Weights are in sixteenths, and each channel is handled alone. With 6 and 10, BG0 over BG1 gives
// red 31 * 6 >> 4 = 11, green 31 * 10 >> 4 = 19 and blue 11.
u16 blend(u16 a, u16 b, u32 eva, u32 evb) {
  u16 out = 0;
  for (u32 shift : {0u, 5u, 10u}) {
    const u32 ca = (a >> shift) & 31;
    const u32 cb = (b >> shift) & 31;
    // The weights may add up to more than 16, so the sum is clamped to 31 before shifting;
    // otherwise it would spill into the next channel.
    out = static_cast<u16>(out | (std::min(31u, (ca * eva + cb * evb) >> 4) << shift));
  }
  return out;
}
u16 per_channel(u16 c, u32 (*f)(u32)) {
  return static_cast<u16>(f(c & 31) | (f((c >> 5) & 31) << 5) | (f((c >> 10) & 31) << 10));
}

// BG0 (priority 0) over BG1 (priority 1), both solid; a solid sprite at columns 100-107 with priority 0.
class Compose : public ::testing::Test {
 protected:
  Scene s;
  void SetUp() override {
    s.color(0, backdrop);
    s.color(1, bg0_color);
    // Entry 33 is colour 1 of bank 2, which the BG1 map entries below select with 2 << 12. BG0
    // uses bank 0, so both layers can share tile 1 and still differ in colour.
    s.color(2 * 16 + 1, bg1_color);
    s.color(256 + 1, sprite_color);
    s.tile4(32, [](u32, u32) { return 1u; });
    s.tile4(0x10000 + 32, [](u32, u32) { return 1u; });
    for (u32 i = 0; i < 1024; ++i) {
      s.vram16(0x8000 + 2 * i, 1);
      s.vram16(0x8800 + 2 * i, 1 | (2u << 12));
    }
    // The map base counts in steps of 0x800 bytes: 16 gives 0x8000 and 17 gives 0x8800, the two
    // maps filled above.
    s.reg(0x08, 16 << 8);
    s.reg(0x0A, (17 << 8) | 1);
    // Disables every sprite first, so that only entries a test sets up can appear.
    for (u32 n = 0; n < 128; ++n) s.sprite(n, 0x0200, 0, 0);
    s.sprite(0, 0, 100, 1);
    s.reg(reg::dispcnt, 0x1300);
  }
  u16 at(int x) { return s.pixel(x, 0); }
};

// When the left edge is greater than the right edge, the window wraps round and covers columns
// 200-239 and 0-39. The sprite is in neither layer mask, so columns 100-107 show BG1 too.
TEST_F(Compose, Window0WithX1AboveX2CoversBothOuterParts) {
  s.reg(reg::dispcnt, 0x1300 | 0x2000);
  s.reg(0x40, (200 << 8) | 40);  // X1 = 200, X2 = 40
  s.reg(0x44, (0 << 8) | 160);
  s.reg(0x48, 0x0001);  // inside: BG0 only
  s.reg(0x4A, 0x0002);  // outside: BG1 only
  s.draw(0);
  for (int x = 0; x < 240; ++x) ASSERT_EQ(at(x), (x < 40 || x >= 200) ? bg0_color : bg1_color) << x;
}

TEST_F(Compose, Window0RanksAboveWindow1AndTheVerticalSpanCounts) {
  s.reg(reg::dispcnt, 0x1300 | 0x6000);
  s.reg(0x40, (10 << 8) | 50);
  s.reg(0x42, (30 << 8) | 255);  // X2 above 240 counts as 240
  s.reg(0x44, (5 << 8) | 6);     // window 0 only on line 5
  s.reg(0x46, (0 << 8) | 160);
  s.reg(0x48, 0x1000 | 0x0002);  // window 0: BG1; window 1: sprites only
  s.reg(0x4A, 0x0001);           // outside: BG0
  s.draw(5);
  s.draw(0);
  for (int x = 0; x < 240; ++x) {
    const u16 line5 = (x >= 10 && x < 50) ? bg1_color
                      : x >= 30           ? (x >= 100 && x < 108 ? sprite_color : backdrop)
                                          : bg0_color;
    const u16 line0 = x >= 30 ? (x >= 100 && x < 108 ? sprite_color : backdrop) : bg0_color;
    ASSERT_EQ(s.pixel(x, 5), line5) << x;
    ASSERT_EQ(s.pixel(x, 0), line0) << x;
  }
}

// Sprite 1 only shapes the window and is not drawn itself. Sprite 0 stays enabled, but neither
// mask includes sprites, so columns 100-107 still show BG0.
TEST_F(Compose, ObjectWindowShowsItsLayersWhereTheWindowSpriteIsOpaque) {
  s.sprite(1, 0x0800, 20, 1);  // mode 2: object window at columns 20-27
  s.reg(reg::dispcnt, 0x1300 | 0x8000);
  s.reg(0x4A, 0x0001 | (0x0002 << 8));  // outside: BG0; object window: BG1
  s.draw(0);
  for (int x = 0; x < 240; ++x) ASSERT_EQ(at(x), (x >= 20 && x < 28) ? bg1_color : bg0_color) << x;
}

// The expectations are plain function pointers, so the lambdas given for them must not capture
// anything.
struct EffectCase {
  const char* name;
  u32 bldcnt;
  u32 bldalpha;
  u32 bldy;
  bool semi_sprite;
  u16 (*expect_bg)();      // column 0: BG0 over BG1
  u16 (*expect_sprite)();  // column 100: sprite over BG0
};

class Effects : public Compose, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(Effects, ApplyToTheFirstTwoLayers) {
  const EffectCase c = GetParam();
  // Rewrites sprite 0 in the same place with mode 1, semi-transparent; colour and priority stay as
  // the fixture set them.
  if (c.semi_sprite) s.sprite(0, 0x0400, 100, 1);
  s.reg(0x50, c.bldcnt);
  s.reg(0x52, c.bldalpha);
  s.reg(0x54, c.bldy);
  s.draw(0);
  EXPECT_EQ(at(0), c.expect_bg());
  EXPECT_EQ(at(100), c.expect_sprite());
}

// Columns are composed in groups; at 250 columns the last group overlaps the one before it, and
// every column, the last ones included, must still come out blended exactly once.
TEST_P(Effects, ApplyToEveryColumnOfAnOddWidthLine) {
  const EffectCase c = GetParam();
  if (c.semi_sprite) s.sprite(0, 0x0400, 100, 1);
  s.reg(0x50, c.bldcnt);
  s.reg(0x52, c.bldalpha);
  s.reg(0x54, c.bldy);
  s.m.set_wide_margin(5);
  s.draw(0);
  for (int x = 0; x < 240; ++x) {
    ASSERT_EQ(at(x), (x >= 100 && x < 108) ? c.expect_sprite() : c.expect_bg()) << x;
    ASSERT_EQ(s.wide_pixel(5 + x, 0), at(x)) << x;
  }
  for (int i : {0, 4, 245, 249}) EXPECT_EQ(s.wide_pixel(i, 0), 0) << i;  // no room: black sides
}

// In BLDCNT, bits 0-5 choose the first targets, bits 6-7 the effect and bits 8-13 the second
// targets. Thus 0x0241 blends BG0 over BG1, while 0x0441 names BG2 as second target; BG1 lies
// directly below BG0, so nothing blends. In 0x0091 bit 4 adds sprites, whose channels brighten
// from 8 to 8 + (23 * 6 >> 4) = 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, Effects,
    ::testing::Values(EffectCase{"AlphaBg0OverBg1", 0x0241, 0x0A06, 0, false,
                                 [] { return blend(bg0_color, bg1_color, 6, 10); }, [] { return sprite_color; }},
                      EffectCase{"AlphaCoefficientsCapAt16", 0x0241, 0x1F1F, 0, false,
                                 [] { return blend(bg0_color, bg1_color, 16, 16); }, [] { return sprite_color; }},
                      EffectCase{"AlphaNeedsASecondTarget", 0x0441, 0x0808, 0, false, [] { return bg0_color; },
                                 [] { return sprite_color; }},
                      EffectCase{"SemiTransparentSpriteBlendsWithoutEffectMode", 0x0100, 0x0C04, 0, true,
                                 [] { return bg0_color; }, [] { return blend(sprite_color, bg0_color, 4, 12); }},
                      EffectCase{
                          "Brighten", 0x0091, 0, 6, false,
                          [] { return per_channel(bg0_color, [](u32 v) { return v + ((31 - v) * 6 >> 4); }); },
                          [] { return per_channel(sprite_color, [](u32 v) { return v + ((31 - v) * 6 >> 4); }); }},
                      EffectCase{"DarkenCapsAt16", 0x00C1, 0, 31, false, [] { return static_cast<u16>(0); },
                                 [] { return sprite_color; }}),
    [](const auto& p) { return std::string(p.param.name); });

// Full darkening turns BG0 black only where the layer mask has bit 5 set: 0x3F inside columns
// 0-119 has it, 0x1F outside does not.
TEST_F(Compose, WindowWithoutTheEffectBitStopsBlending) {
  s.reg(0x50, 0x00C1);
  s.reg(0x54, 16);
  s.reg(reg::dispcnt, 0x1300 | 0x2000);
  s.reg(0x40, (0 << 8) | 120);
  s.reg(0x44, (0 << 8) | 160);
  s.reg(0x48, 0x003F);
  s.reg(0x4A, 0x001F);
  s.draw(0);
  EXPECT_EQ(at(0), 0);
  EXPECT_EQ(at(200), bg0_color);
}

}  // namespace
}  // namespace quillmere::test
