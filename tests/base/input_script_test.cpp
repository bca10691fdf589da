/*
 * Replays input scripts of "frame:mask" pieces, with a decimal frame and a hexadecimal mask,
 * checking first the parsed events and then the mask in force at each frame.
 */
#include "base/input_script.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// One replay object is asked for frames 0 upwards in order, so each result can depend on the
// events already consumed.
std::vector<std::uint16_t> masks(const std::string& script, int frames) {
  InputScript replay(parse_input_script(script));
  std::vector<std::uint16_t> out;
  for (int i = 0; i < frames; ++i) out.push_back(replay.mask_for_frame(i));
  return out;
}

// Lenient number reading gives "12x:3ffz" frame 12 and mask 0x3FF, while "-4" has no leading digit
// and counts as 0.
TEST(InputScript, ParsesLeadingDigitsAndSkipsPiecesWithoutAColon) {
  const auto events = parse_input_script("300:8,junk,310:0,12x:3ffz,:a,-4:1,7:,,20:FFFF");
  ASSERT_EQ(events.size(), 7u);
  const InputEvent expected[] = {{300, 8}, {310, 0}, {12, 0x3FF}, {0, 0xA}, {0, 1}, {7, 0}, {20, 0xFFFF}};
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].frame, expected[i].frame) << i;
    EXPECT_EQ(events[i].mask, expected[i].mask) << i;
  }
  EXPECT_TRUE(parse_input_script("").empty());
}

TEST(InputScript, HoldsStartFromFrame300Through309) {
  const auto m = masks("300:8,310:0", 320);
  EXPECT_EQ(m[299], 0);
  EXPECT_EQ(m[300], 8);
  EXPECT_EQ(m[309], 8);
  EXPECT_EQ(m[310], 0);
}

TEST(InputScript, UnsortedEventsWaitForTheEarlierListedOne) {
  const auto m = masks("10:1,5:2", 12);
  EXPECT_EQ(m[5], 0);
  EXPECT_EQ(m[9], 0);
  // A mask replaces the previous one; combining 1 and 2 would give 3.
  EXPECT_EQ(m[10], 2);  // both apply at frame 10, in order
  EXPECT_EQ(m[11], 2);
}

}  // namespace
}  // namespace quillmere
