// The widescreen view on our own stand-in game, run frame by frame as the player would: the room
// continues into the side columns, the party display stays within the 240 central columns, a room
// exactly one screen wide shows black beyond its edges, and the title screen keeps black sides.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/input_script.h"
#include "core/machine.h"
#include "support/read_file.h"

namespace quillmere {
namespace {

constexpr int margin = 22;
constexpr int wide = 240 + 2 * margin;

class StandinWidescreen : public ::testing::Test {
 protected:
  void SetUp() override {
    auto rom = test::read_bytes(QUILLMERE_CART_DIR "/standin.gba");
    ASSERT_EQ(rom.size(), 16u << 20);
    machine = Machine::create(std::move(rom), {});
    machine->set_wide_margin(margin);
  }
  // Runs up to (not including) frame `until` of the script.
  void play(InputScript& script, int until) {
    for (; frame < until; ++frame) {
      machine->set_keys(script.mask_for_frame(frame));
      machine->run_frame();
    }
  }
  u16 at(int column, int row) const { return machine->wide_frame[std::size_t(row * wide + column)] & 0x7FFF; }
  bool side(int column) const { return column < margin || column >= margin + 240; }
  int black_side_pixels(int first_row, int last_row) const {
    int black = 0;
    for (int y = first_row; y <= last_row; ++y)
      for (int x = 0; x < wide; ++x) black += side(x) && at(x, y) == 0;
    return black;
  }
  std::unique_ptr<Machine> machine;
  int frame = 0;
};

TEST_F(StandinWidescreen, TitleScreenHasBlackSides) {
  InputScript idle({});
  play(idle, 20);
  EXPECT_FALSE(machine->room_active);
  EXPECT_EQ(black_side_pixels(0, 159), 2 * margin * 160);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 240; ++x) ASSERT_EQ(at(x + margin, y), machine->frame_buffer[y * 240 + x] & 0x7FFF);
}

TEST_F(StandinWidescreen, MeadowContinuesIntoTheSidesAndThePartyDisplayStaysCentral) {
  InputScript walk_right(parse_input_script("30:8,32:0,40:10"));
  play(walk_right, 100);
  ASSERT_TRUE(machine->room_active) << "the meadow is a room screen";
  const std::vector<u16> before(machine->wide_frame.begin(), machine->wide_frame.end());
  auto before_at = [&](int x, int y) { return before[std::size_t(y * wide + x)] & 0x7FFF; };

  // The party display is drawn on its own background at the top; in the sides the room shows.
  const u16 panel = at(margin + 120, 4);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < wide; ++x) {
      if (side(x)) {
        ASSERT_NE(at(x, y), panel) << "column " << x << " row " << y;
      }
    }
  }

  // Walking on, the camera scrolls right: what the right side showed is now in the central columns.
  play(walk_right, 130);
  int best_shift = 0, best_equal = -1;
  for (int shift = 0; shift <= 40; ++shift) {
    int equal = 0;
    for (int y = 40; y < 120; ++y)
      for (int x = margin; x + shift < margin + 240; ++x) equal += before_at(x + shift, y) == at(x, y);
    if (equal > best_equal) {
      best_equal = equal;
      best_shift = shift;
    }
  }
  ASSERT_GE(best_shift, margin) << "the camera should have moved at least a side's width";
  int equal = 0, total = 0;
  for (int y = 40; y < 120; ++y)
    for (int x = margin + 240; x < wide; ++x, ++total) equal += before_at(x, y) == at(x - best_shift, y);
  EXPECT_GT(equal, total * 95 / 100) << "the right side showed the room the camera then reached";
  EXPECT_LT(black_side_pixels(24, 159), 2 * margin * 136 / 20);
}

TEST_F(StandinWidescreen, NarrowCellarShowsBlackBeyondItsEdges) {
  // Up the path and down the cellar stairs; the cellar is exactly 240 pixels wide.
  InputScript to_cellar(parse_input_script("30:8,32:0,40:40,98:0,130:82,274:0"));
  play(to_cellar, 240);
  ASSERT_TRUE(machine->room_active);
  const u16 room_width = u16(machine->iwram[0x4736] | machine->iwram[0x4737] << 8);
  ASSERT_EQ(room_width, 15) << "not in the cellar";
  EXPECT_EQ(black_side_pixels(0, 159), 2 * margin * 160);
}

}  // namespace
}  // namespace quillmere
