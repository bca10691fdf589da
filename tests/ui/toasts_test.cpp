// The notification queue's rules: durations, the bound of 32, four visible at a time, the fades and
// the size of pictures.
#include "ui/toasts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

using namespace toast_detail;

// Drives the notification queue with hand-picked times instead of a clock. post_toast appends an
// entry whose start_ns stays 0 while it waits, and expire_and_start(now) drops the entries that
// are over and stamps now on those that become visible. The tests alternate the two calls and read
// the queue directly. That queue outlives a single test, so it is emptied before and after each
// one.
class Toasts : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
};

// A requested 100 ms is raised to 500 ms as it is queued. With a 250 ms fade at each end the toast
// lives 1000 ms: present at 999, gone at 1000.
TEST_F(Toasts, ShortDurationsLastHalfASecondPlusTheFades) {
  post_toast("Saved", "", nullptr, 0, 0, 100, ToastKind::success);
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue().front().duration_ns, 500 * ms);
  EXPECT_EQ(queue().front().start_ns, 0u);

  const std::uint64_t start = 1000 * ms;
  expire_and_start(start);
  EXPECT_EQ(queue().front().start_ns, start);
  expire_and_start(start + 999 * ms);
  EXPECT_TRUE(has_toasts());
  expire_and_start(start + 1000 * ms);  // 500 ms shown plus a 250 ms fade on either side
  EXPECT_FALSE(has_toasts());
}

TEST_F(Toasts, FortyPostsKeepTheLastThirtyTwo) {
  for (int i = 0; i < 40; ++i) post_toast("toast " + std::to_string(i));
  ASSERT_EQ(queue().size(), 32u);
  EXPECT_EQ(queue().front().title, "toast 8");
  EXPECT_EQ(queue().back().title, "toast 39");
  EXPECT_LT(queue().front().serial, queue().back().serial);
}

TEST_F(Toasts, AFifthWaitsUntilOneOfTheFirstFourHasGone) {
  post_toast("short", "", nullptr, 0, 0, 1000);
  for (int i = 0; i < 4; ++i) post_toast("long", "", nullptr, 0, 0, 5000);
  // Not 0, because a start_ns of 0 means the toast is still waiting.
  const std::uint64_t t0 = 1 * ms;
  expire_and_start(t0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(queue()[i].start_ns, t0) << i;
  EXPECT_EQ(queue()[4].start_ns, 0u);

  expire_and_start(t0 + 1499 * ms);  // the short one is still fading out
  EXPECT_EQ(queue().size(), 5u);
  EXPECT_EQ(queue()[4].start_ns, 0u);

  const std::uint64_t t1 = t0 + 1500 * ms;
  // 1000 ms shown plus 500 ms of fades ends the short toast here, and the same call gives its
  // place to the fifth.
  expire_and_start(t1);
  ASSERT_EQ(queue().size(), 4u);
  EXPECT_EQ(queue()[3].start_ns, t1);  // its own timer starts now
}

TEST_F(Toasts, FadesInHoldsAndFadesOut) {
  post_toast("x", "", nullptr, 0, 0, 2000);
  const std::uint64_t s = 10 * ms;
  expire_and_start(s);
  const Toast& t = queue().front();
  EXPECT_FLOAT_EQ(fade(t, s), 0.0f);
  EXPECT_FLOAT_EQ(fade(t, s + 125 * ms), 0.5f);
  EXPECT_FLOAT_EQ(fade(t, s + 250 * ms), 1.0f);
  EXPECT_FLOAT_EQ(fade(t, s + 2250 * ms), 1.0f);
  EXPECT_FLOAT_EQ(fade(t, s + 2375 * ms), 0.5f);
  EXPECT_FLOAT_EQ(fade(t, s + 2500 * ms), 0.0f);
  EXPECT_FLOAT_EQ(fade(t, s + 9000 * ms), 0.0f);
}

TEST_F(Toasts, PicturesAreCopiedOnlyWithBothSizes) {
  const std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
  post_toast("with", "", pixels.data(), 4, 4);
  post_toast("no height", "", pixels.data(), 4, 0);
  post_toast("no pixels", "", nullptr, 4, 4);
  EXPECT_EQ(queue()[0].picture, pixels);
  EXPECT_TRUE(queue()[1].picture.empty());
  EXPECT_TRUE(queue()[2].picture.empty());
  EXPECT_EQ(queue()[2].picture_width, 0);
}

// Pictures are scaled to 80 high, up or down: 240x160 is halved to 120x80. 512x128 would become
// 320 wide, so the width limit decides and the height follows as 140 * 128 / 512 = 35. A zero side
// gives 0x0.
TEST_F(Toasts, PicturesAreEightyHighAndAtMostHundredFortyWide) {
  const struct {
    int w, h;
    float shown_w, shown_h;
  } cases[] = {{240, 160, 120, 80}, {512, 128, 140, 35}, {64, 64, 80, 80}, {0, 10, 0, 0}};
  for (const auto& c : cases) {
    const ImVec2 size = picture_size(c.w, c.h);
    EXPECT_FLOAT_EQ(size.x, c.shown_w) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(size.y, c.shown_h) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace quillmere
