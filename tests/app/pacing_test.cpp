// Pacing on simulated displays: a synthetic clock stands in for vsync and for the sleeps.
#include "app/pacing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quillmere {
namespace {

TEST(Pacing, ModeFromVsyncAndDisplayRate) {
  struct Case {
    bool vsync;
    double hz;
    PacingMode mode;
  };
  const Case cases[] = {
      {true, 60.0, PacingMode::one_per_refresh},  {true, 59.94, PacingMode::one_per_refresh},
      {true, 60.62, PacingMode::one_per_refresh}, {true, 60.63, PacingMode::accumulator},
      {true, 58.84, PacingMode::one_per_refresh}, {true, 58.83, PacingMode::accumulator},
      {true, 144.0, PacingMode::accumulator},     {true, 50.0, PacingMode::accumulator},
      {true, 0.0, PacingMode::accumulator},       {false, 60.0, PacingMode::timer},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_pacing_mode(c.vsync, c.hz), c.mode) << c.hz;
}

TEST(Pacing, RateOfADisplayMode) {
  EXPECT_DOUBLE_EQ(display_refresh_rate(60000, 1001, 59.0f), 60000.0 / 1001);
  EXPECT_DOUBLE_EQ(display_refresh_rate(0, 0, 144.0f), 144.0);
  EXPECT_DOUBLE_EQ(display_refresh_rate(75, -1, 75.0f), 75.0);
  EXPECT_DOUBLE_EQ(display_refresh_rate(0, 0, 0.0f), 0.0);
}

struct FrameCounts {
  int passes[3] = {0, 0, 0};  // passes that ran 0, 1 and 2 frames
  int frames = 0;
};

// Ten seconds of a vsync-locked loop: every pass starts one refresh after the last.
FrameCounts run_locked(double hz) {
  FramePacer pacer;
  pacer.set_mode(choose_pacing_mode(true, hz), hz);
  FrameCounts counts;
  const int passes = static_cast<int>(hz * 10);
  for (int i = 0; i < passes; ++i) {
    const auto now = static_cast<std::int64_t>(i * 1e9 / hz);
    const PassPlan plan = pacer.frames_this_pass(now);
    EXPECT_GE(plan.frames, 0);
    EXPECT_LE(plan.frames, 2);
    ++counts.passes[plan.frames];
    counts.frames += plan.frames;
  }
  return counts;
}

TEST(Pacing, SixtyHertzRunsOneFramePerRefresh) {
  const FrameCounts counts = run_locked(60.0);
  EXPECT_EQ(counts.passes[1], 600);
  EXPECT_EQ(counts.frames, 600);
}

TEST(Pacing, FastDisplayMostlyRunsNoFrameAndKeepsTheGameSpeed) {
  const FrameCounts counts = run_locked(144.0);
  EXPECT_EQ(counts.passes[2], 0);
  EXPECT_GT(counts.passes[0], counts.passes[1]);
  EXPECT_NEAR(counts.frames, 597, 1);  // 59.7275 frames a second
}

TEST(Pacing, FiftyHertzRunsTwoFramesAboutOnePassInFive) {
  const FrameCounts counts = run_locked(50.0);
  EXPECT_LE(counts.passes[0], 1);  // only the very first pass, which measures no time
  EXPECT_NEAR(counts.passes[2], 97, 1);
  EXPECT_NEAR(counts.frames, 597, 1);
}

TEST(Pacing, MissedRefreshesAreCaughtUpTwoFramesAtATime) {
  const double p = 1e9 / 60.0;
  FramePacer pacer;
  pacer.set_mode(PacingMode::one_per_refresh, 60.0);
  double now = 0;
  for (int i = 0; i < 10; ++i) pacer.frames_this_pass(static_cast<std::int64_t>(now += p));
  // The loop hung for six refreshes: the following passes run two frames until caught up.
  now += 6 * p;
  int frames = 0;
  for (int i = 0; i < 10; ++i) frames += pacer.frames_this_pass(static_cast<std::int64_t>(now += p)).frames;
  EXPECT_EQ(pacer.frames_this_pass(static_cast<std::int64_t>(now += p)).frames, 1);
  EXPECT_GE(frames, 10 + 4);  // the carry is bounded to four refreshes
}

TEST(Pacing, VsyncThatDoesNotBlockStillFollowsTheClock) {
  // Every pass returns after 1 ms: passes ahead of the display run nothing and sleep half a refresh.
  FramePacer pacer;
  pacer.set_mode(PacingMode::one_per_refresh, 60.0);
  std::int64_t now = 0;
  int frames = 0, sleeping_passes = 0;
  while (now < 10'000'000'000) {
    const PassPlan plan = pacer.frames_this_pass(now);
    frames += plan.frames;
    if (plan.sleep_ns > 0) {
      ++sleeping_passes;
      EXPECT_EQ(plan.frames, 0);
      EXPECT_EQ(plan.sleep_ns, 8'333'333);
    }
    now += 1'000'000 + plan.sleep_ns;
  }
  EXPECT_GT(sleeping_passes, 0);
  EXPECT_NEAR(frames, 600, 3);
}

// A loop without vsync whose passes take 3 ms of work, then sleep as told. Returns the number of
// passes in a row that did not sleep right after a stall of `stall_ns`, and the frames run in the
// ten seconds after it.
struct StallResult {
  int passes_without_sleep = 0;
  int frames_after = 0;
};

StallResult run_timer_with_stall(std::int64_t stall_ns) {
  FramePacer pacer;
  pacer.set_mode(PacingMode::timer, 0.0);
  std::int64_t now = 1'000'000'000;
  auto pass = [&]() {
    const int frames = pacer.frames_this_pass(now).frames;
    now += 3'000'000;
    const std::int64_t sleep = pacer.sleep_to_next_frame(now);
    now += sleep;
    return std::pair{frames, sleep};
  };
  for (int i = 0; i < 120; ++i) pass();
  now += stall_ns;
  StallResult result;
  const std::int64_t end = now + 10'000'000'000;
  bool sleeping_again = false;
  while (now < end) {
    const auto [frames, sleep] = pass();
    result.frames_after += frames;
    if (sleep > 0) sleeping_again = true;
    if (!sleeping_again) ++result.passes_without_sleep;
  }
  return result;
}

TEST(Pacing, TimerPacingGivesUpCatchingUpAfterALongStall) {
  // 200 ms behind: the schedule restarts instead of running 12 frames in a burst.
  const StallResult long_stall = run_timer_with_stall(200'000'000);
  // (ten seconds hold 597.3 frames; the pass that restarts the schedule is one more)
  EXPECT_EQ(long_stall.passes_without_sleep, 1);
  EXPECT_NEAR(long_stall.frames_after, 598, 1);
  // 50 ms behind: the three missed frames are made up by not sleeping.
  const StallResult short_stall = run_timer_with_stall(50'000'000);
  EXPECT_EQ(short_stall.passes_without_sleep, 3);
  EXPECT_NEAR(short_stall.frames_after, 597 + 3, 1);
}

TEST(Pacing, OnlyTimerPacingSleeps) {
  FramePacer pacer;
  pacer.set_mode(PacingMode::accumulator, 144.0);
  EXPECT_EQ(pacer.sleep_to_next_frame(0), 0);
  pacer.set_mode(PacingMode::timer, 0.0);
  pacer.sleep_to_next_frame(1'000'000'000);  // first call: starts the schedule at now
  EXPECT_EQ(pacer.sleep_to_next_frame(1'000'000'000), gba_frame_ns);
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

TEST(Pacing, ModesByNameForMeasurements) {
  PacingMode mode = PacingMode::accumulator;
  EXPECT_TRUE(pacing_mode_from_name("refresh", mode));
  EXPECT_EQ(mode, PacingMode::one_per_refresh);
  EXPECT_TRUE(pacing_mode_from_name("timer", mode));
  EXPECT_EQ(mode, PacingMode::timer);
  EXPECT_TRUE(pacing_mode_from_name("accumulator", mode));
  EXPECT_EQ(mode, PacingMode::accumulator);
  EXPECT_FALSE(pacing_mode_from_name("vsync", mode));
  EXPECT_FALSE(pacing_mode_from_name(nullptr, mode));
  EXPECT_EQ(mode, PacingMode::accumulator);  // unchanged by the refusals
}

}  // namespace
}  // namespace quillmere
