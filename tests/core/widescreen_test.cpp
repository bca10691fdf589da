// The widescreen room view: finding the screen inside the game's room from its map data in work RAM,
// and what the side columns show.
#include <gtest/gtest.h>

#include "core/picture/widescreen.h"
#include "picture_scene.h"

namespace quillmere::test {
namespace {

constexpr u32 map_pointer = 0x02010000;
constexpr u32 tile_pointer = 0x02000000;

u32 metatile(u32 slot, u32 mx, u32 my) { return (mx * 3 + my * 7 + slot * 11) % 400 + 1; }
u32 entry_of(u32 k, u32 q) { return ((k * 4 + q) % 500 + 1) | ((k % 16) << 12); }
u32 room_entry(u32 slot, u32 tx, u32 ty) { return entry_of(metatile(slot, tx / 2, ty / 2), (ty % 2) * 2 + tx % 2); }

void put16(u8* mem, u32 off, u32 v) {
  mem[off] = static_cast<u8>(v);
  mem[off + 1] = static_cast<u8>(v >> 8);
}

class Widescreen : public ::testing::Test {
 protected:
  Scene s;
  void SetUp() override {
    s.distinct_palette();
    // Solid 16-colour tiles at character base 2: tile t is colour t % 15 + 1.
    for (u32 t = 1; t <= 500; ++t) s.tile4(0x8000 + t * 32, [t](u32, u32) { return t % 15 + 1; });
    for (u32 k = 0; k <= 400; ++k)
      for (u32 q = 0; q < 4; ++q) put16(s.m.ewram, (tile_pointer & 0x3FFFF) + 2 * (4 * k + q), entry_of(k, q));
    put16(s.m.iwram, 0x46FC, 0x5F53);
    put16(s.m.iwram, 0x46FE, 0x504D);  // "S_MP"
    put16(s.m.iwram, 0x478C, map_pointer & 0xFFFF);
    put16(s.m.iwram, 0x478E, map_pointer >> 16);
    put16(s.m.iwram, 0x479C, tile_pointer & 0xFFFF);
    put16(s.m.iwram, 0x479E, tile_pointer >> 16);
    s.reg(reg::dispcnt, 0);
    s.m.set_wide_margin(22);
  }

  // Background bg shows map slot `slot` of a u x v metatile room with its camera at (cx, cy): the
  // game's tables, its map, and the hardware map the game would have written around the camera.
  void room(int bg, u32 slot, u32 u, u32 v, u32 cx, u32 cy) {
    put16(s.m.iwram, 0x471E + 2 * slot, u);  // stride
    put16(s.m.iwram, 0x4736 + 2 * slot, u);
    put16(s.m.iwram, 0x473C + 2 * slot, v);
    put16(s.m.iwram, 0x4742 + 2 * slot, cx);
    put16(s.m.iwram, 0x4748 + 2 * slot, cy);
    for (u32 my = 0; my < v; ++my)
      for (u32 mx = 0; mx < u; ++mx)
        put16(s.m.ewram, (map_pointer & 0x3FFFF) + 2 * (slot * 2048 + my * u + mx), metatile(slot, mx, my));
    const u32 screen_base = slot * 2 * 0x800;
    for (u32 ty = cy / 8; ty < std::min(v * 2, cy / 8 + 21); ++ty) {
      for (u32 tx = cx / 8 >= 2 ? cx / 8 - 2 : 0; tx < std::min(u * 2, cx / 8 + 33); ++tx) {
        const u32 row = ty % 32 + ((tx % 64) >= 32 ? 32 : 0);
        s.vram16(screen_base + 2 * (row * 32 + tx % 32), room_entry(slot, tx, ty));
      }
    }
    s.reg(0x08 + 2 * static_cast<u32>(bg), (1u << 14) | ((slot * 2) << 8) | (2 << 2) | 1);
    s.reg(0x10 + 4 * static_cast<u32>(bg), cx % 512);
    s.reg(0x12 + 4 * static_cast<u32>(bg), cy % 256);
    s.reg(reg::dispcnt, io_get16(s.m, reg::dispcnt) | (0x100u << bg));
  }
  // Makes the hardware map disagree with the room at sample point (dx, dy) of a camera at (cx, cy).
  void spoil(u32 slot, u32 cx, u32 cy, u32 dx, u32 dy) {
    const u32 tx = (cx + dx) / 8;
    const u32 ty = (cy + dy) / 8;
    const u32 row = ty % 32 + ((tx % 64) >= 32 ? 32 : 0);
    s.vram16(slot * 2 * 0x800 + 2 * (row * 32 + tx % 32), 0x3FF);
  }
  u16 room_color(u32 slot, s32 rx, s32 ry) {
    const u32 e = room_entry(slot, static_cast<u32>(rx) / 8, static_cast<u32>(ry) / 8);
    return s.palette((e >> 12) * 16 + (e & 0x3FF) % 15 + 1);
  }
};

TEST_F(Widescreen, FindsTheCameraAndShowsTheRoomUpToItsEdge) {
  // 60 x 20 metatiles (960 x 320 pixels), camera at x = 710: the room ends 10 pixels right of the screen.
  room(0, 0, 60, 20, 710, 40);
  s.draw_frame();
  ASSERT_TRUE(s.m.room_active);
  EXPECT_EQ(s.m.primary_layer, 0);
  const RoomView& v = s.m.room_view[0];
  EXPECT_EQ(v.side_fill, side_room);
  EXPECT_EQ(v.offset_x, 512);
  EXPECT_EQ(v.offset_y, 0);
  EXPECT_EQ(v.width_tiles, 120);
  EXPECT_EQ(v.height_tiles, 40);
  for (u32 y : {0u, 77u, 159u}) {
    for (int i = 0; i < 284; ++i) {
      const s32 rx = 710 + i - 22;
      const u16 want = rx < 960 ? room_color(0, rx, static_cast<s32>(40 + y)) : 0;
      ASSERT_EQ(s.wide_pixel(i, y), want) << "line " << y << " column " << i;
    }
    for (int x = 0; x < 240; ++x) ASSERT_EQ(s.wide_pixel(22 + x, y), s.pixel(x, y));
  }
}

TEST_F(Widescreen, HidesATextBoxThatIsNotTheRoomInTheSides) {
  room(0, 0, 60, 20, 300, 0);
  // BG1: a text box in front on another map (screen block 8), solid tile 7 everywhere on its top rows.
  for (u32 i = 0; i < 32 * 4; ++i) s.vram16(8 * 0x800 + 2 * i, 7);
  s.reg(0x0A, (8 << 8) | (2 << 2));
  s.reg(reg::dispcnt, 0x0300);
  s.draw_frame();
  ASSERT_TRUE(s.m.room_active);
  EXPECT_EQ(s.m.room_view[1].side_fill, side_hidden);
  const u16 box = s.palette(7 % 15 + 1);
  EXPECT_EQ(s.pixel(0, 10), box);
  EXPECT_EQ(s.wide_pixel(5, 10), room_color(0, 300 + 5 - 22, 10));
  EXPECT_EQ(s.wide_pixel(280, 10), room_color(0, 300 + 280 - 22, 10));
}

TEST_F(Widescreen, SidesShowEachLayerOnlyWithinItsOwnRoom) {
  // Both cameras 10 pixels right of the rooms' left edge; BG0 in front with a room 64 pixels tall,
  // BG1 (slot 1, the primary layer) behind it with a taller one.
  room(0, 0, 60, 4, 10, 0);
  room(1, 1, 60, 20, 10, 0);
  s.draw_frame();
  ASSERT_TRUE(s.m.room_active);
  ASSERT_EQ(s.m.primary_layer, 1);
  for (u32 y : {30u, 100u}) {
    for (int i : {0, 11, 12, 13, 19, 20, 21, 262, 270, 283}) {
      const s32 rx = 10 + i - 22;
      // Left of the primary room black; below BG0's room its side columns are clear, showing BG1.
      const u16 want = rx < 0 ? 0 : room_color(y < 64 ? 0 : 1, rx, static_cast<s32>(y));
      EXPECT_EQ(s.wide_pixel(i, y), want) << "line " << y << " column " << i;
    }
  }
}

TEST_F(Widescreen, PrefersTheBackgroundShowingSlotOne) {
  room(0, 0, 30, 12, 100, 20);
  room(1, 1, 30, 12, 100, 20);
  s.draw(0);
  ASSERT_TRUE(s.m.room_active);
  EXPECT_EQ(s.m.room_view[0].side_fill, side_room);
  EXPECT_EQ(s.m.room_view[1].side_fill, side_room);
  EXPECT_EQ(s.m.primary_layer, 1);
}

struct ScoreCase {
  const char* name;
  u32 u;
  u32 v;
  u32 spoiled;
  bool accepted;
};

class CameraScore : public Widescreen, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(CameraScore, NeedsSixteenSamplesAndFifteenInSixteenMatching) {
  const ScoreCase c = GetParam();
  room(0, 0, c.u, c.v, 0, 0);
  constexpr u32 dxs[8] = {4, 36, 68, 100, 132, 164, 196, 228};
  for (u32 k = 0; k < c.spoiled; ++k) spoil(0, 0, 0, dxs[k], 12);
  s.draw(0);
  EXPECT_EQ(s.m.room_active, c.accepted);
  EXPECT_EQ(s.m.room_view[0].side_fill, c.accepted ? side_room : side_wrap);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraScore,
                         ::testing::Values(ScoreCase{"SixteenOfSixteen", 20, 5, 0, true},  // two rows of 8 inside
                                           ScoreCase{"FifteenOfSixteen", 20, 5, 1, true},
                                           ScoreCase{"FourteenOfSixteen", 20, 5, 2, false},
                                           ScoreCase{"OnlyFifteenCounted", 9, 7, 0, false}),  // 3 rows of 5
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Widescreen, ImplausibleTablesAndOtherScreensGetBlackSides) {
  room(0, 0, 60, 20, 300, 0);
  put16(s.m.iwram, 0x471E, 50);  // stride below the width
  s.draw_frame();
  EXPECT_FALSE(s.m.room_active);
  for (u32 y : {0u, 100u}) {
    for (int i = 0; i < 22; ++i) {
      ASSERT_EQ(s.wide_pixel(i, y), 0);
      ASSERT_EQ(s.wide_pixel(262 + i, y), 0);
    }
    for (int x = 0; x < 240; ++x) ASSERT_EQ(s.wide_pixel(22 + x, y), s.pixel(x, y));
  }
  EXPECT_NE(s.pixel(0, 0), 0);
}

TEST_F(Widescreen, NoMarkerOrAnotherModeMeansNoRoom) {
  room(0, 0, 60, 20, 300, 0);
  s.reg(reg::dispcnt, io_get16(s.m, reg::dispcnt) | 1);  // mode 1
  s.draw(0);
  EXPECT_FALSE(s.m.room_active);
  s.reg(reg::dispcnt, io_get16(s.m, reg::dispcnt) & ~7u);
  s.m.iwram[0x46FC] = 0;
  s.draw(0);
  EXPECT_FALSE(s.m.room_active);
  EXPECT_EQ(s.wide_pixel(3, 0), 0);
}

TEST_F(Widescreen, RecognisesTheWrappingLayoutFromItsRegisters) {
  s.m.iwram[0x46FC] = 0;
  s.reg(0x08, (1u << 14) | (26 << 8));
  s.reg(0x0A, (1u << 14) | (28 << 8));
  s.reg(0x0C, 30 << 8);
  s.reg(0x0E, 31 << 8);
  s.reg(reg::dispcnt, 0x0100);
  s.draw(0);
  EXPECT_TRUE(s.m.room_active);
  EXPECT_EQ(s.m.primary_layer, -1);
  EXPECT_EQ(s.m.room_view[0].side_fill, side_wrap);
  EXPECT_EQ(s.m.room_view[1].side_fill, side_wrap);
  EXPECT_EQ(s.m.room_view[2].side_fill, side_hidden);
  EXPECT_EQ(s.m.room_view[3].side_fill, side_hidden);
}

TEST(WideMargin, ClampsAndResizesOnlyOnChange) {
  Scene s;
  s.m.set_wide_margin(40);
  EXPECT_EQ(s.m.wide_margin, 22);
  EXPECT_EQ(s.m.wide_frame.size(), 284u * 160u);
  s.m.wide_frame[5] = 0x1234;
  s.m.set_wide_margin(22);
  EXPECT_EQ(s.m.wide_frame[5], 0x1234);  // same margin: left as it was
  s.m.set_wide_margin(8);
  EXPECT_EQ(s.m.wide_frame.size(), 256u * 160u);
  s.m.set_wide_margin(-3);
  EXPECT_EQ(s.m.wide_margin, 0);
  EXPECT_TRUE(s.m.wide_frame.empty());
}

}  // namespace
}  // namespace quillmere::test
