// The sound side of pacing: dropping, gain, and the rate control on a simulated device.
#include "app/audio_rate.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(AudioRate, QueueFullAtTheCeilingPerMultiplier) {
  EXPECT_FALSE(audio_queue_full(26'211, 1));
  EXPECT_TRUE(audio_queue_full(26'212, 1));
  EXPECT_FALSE(audio_queue_full(4 * 26'212 - 1, 4));
  EXPECT_TRUE(audio_queue_full(4 * 26'212, 4));
}

TEST(AudioRate, Gain) {
  struct Case {
    AudioLevelInputs in;
    float gain;
  };
  const Case cases[] = {
      {{100, 1, true, false, true}, 1.0f},       {{50, 1, true, false, false}, 0.175f},  // the launcher's music
      {{150, 1, true, false, true}, 1.0f},                                               // clamped
      {{-5, 1, true, false, true}, 0.0f},        {{100, 1, true, true, true}, 0.0f},     // silent audio
      {{80, 4, false, false, true}, 0.0f},                                               // fast forward without sound
      {{80, 4, true, false, true}, 0.8f},        {{80, 1, false, false, true}, 0.8f},    // not fast-forwarding
      {{80, 1, false, false, true, true}, 0.0f},                                         // the mute key
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(audio_gain(c.in), c.gain) << c.in.volume_percent;
}

// Each sound latency steers the queue to its own target: at the target the ratio is its base, one
// frame above it the sound plays faster.
TEST(AudioRate, EachLatencyChoiceHasItsTarget) {
  struct Case {
    settings::SoundLatency latency;
    double extra;
    int device_frames;
  };
  const Case cases[] = {{settings::SoundLatency::low, 1.0, 0},
                        {settings::SoundLatency::normal, 2.0, 0},
                        {settings::SoundLatency::safe, 4.0, 2048}};
  for (const Case& c : cases) {
    const LatencyTarget target = latency_target(c.latency);
    EXPECT_EQ(target.extra_frames, c.extra);
    EXPECT_EQ(target.device_frames, c.device_frames);
    RateControl rate;
    rate.set_target_extra(target.extra_frames);
    const int at_target = int((1 + c.extra) * audio_bytes_per_frame);
    EXPECT_NEAR(rate.update(at_target, 1, PacingMode::accumulator, 0.0, 0).ratio, 1.0, 1e-4) << c.extra;
    rate.reset_average();
    EXPECT_GT(rate.update(at_target + int(audio_bytes_per_frame), 1, PacingMode::accumulator, 0.0, 0).ratio, 1.0);
  }
}

TEST(AudioRate, AverageStartsAtTheFirstMeasurementThenMovesSlowly) {
  RateControl rate;
  EXPECT_DOUBLE_EQ(rate.update(8 * 2194.5, 1, PacingMode::accumulator, 144.0, 0).average, 8.0);
  EXPECT_DOUBLE_EQ(rate.update(0, 1, PacingMode::accumulator, 144.0, 0).average, 0.95 * 8.0);
  rate.reset_average();
  EXPECT_DOUBLE_EQ(rate.update(4389, 1, PacingMode::accumulator, 144.0, 0).average, 2.0);
}

TEST(AudioRate, RatioStaysWithinHalfAPercentOfItsBase) {
  struct Case {
    double queued_frames;
    int multiplier;
    PacingMode mode;
    double hz;
    double ratio;
  };
  const double base60 = 60.0 * 0.016742706298828125;  // 1.00456...: the game runs 0.46 % fast at 60 Hz
  const Case cases[] = {
      {3.0, 1, PacingMode::accumulator, 144.0, 1.0},
      {0.0, 1, PacingMode::accumulator, 144.0, 0.995},   // empty: slower, by at most 0.5 %
      {11.9, 1, PacingMode::accumulator, 144.0, 1.005},  // far too full: clamped
      {6.0, 1, PacingMode::timer, 0.0, 1.005},
      {3.0, 1, PacingMode::one_per_refresh, 60.0, base60},
      {0.0, 1, PacingMode::one_per_refresh, 60.0, 0.995 * base60},
      {6.0, 4, PacingMode::accumulator, 144.0, 4.0},  // fast forward x4
      {3.0, 4, PacingMode::accumulator, 144.0, 0.9975 * 4},
  };
  for (const Case& c : cases) {
    RateControl rate;
    const RateStep step = rate.update(static_cast<int>(c.queued_frames * 2194.5 + 0.5), c.multiplier, c.mode, c.hz, 0);
    EXPECT_NEAR(step.ratio, c.ratio, 1e-6) << c.queued_frames << " frames, x" << c.multiplier;
  }
}

TEST(AudioRate, LogsAtMostOncePerSecond) {
  RateControl rate;
  const std::int64_t times[] = {5'000'000'000, 5'500'000'000, 5'999'999'999, 6'000'000'000, 6'100'000'000};
  const bool logs[] = {true, false, false, true, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rate.update(0, 1, PacingMode::timer, 0, times[i]).log, logs[i]) << i;
}

// A device that plays 32,768 stereo frames a second times the ratio, fed one GBA frame of sound
// per refresh of a 60 Hz display (so the game produces 0.46 % more than real time): the control
// steers a start-up backlog to the target and then holds it.
TEST(AudioRate, HoldsTheQueueNearTheTargetOnADisplayLockedLoop) {
  RateControl rate;
  const double hz = 60.0, bytes_per_second = 32768.0 * 4;
  double queued = 10 * 2194.5;
  double ratio = 1.0;
  double late_average = 0;
  int late_passes = 0;
  for (int pass = 0; pass < 120 * 60; ++pass) {
    queued += 2194.5;  // this pass's frame
    const RateStep step = rate.update(static_cast<int>(queued), 1, PacingMode::one_per_refresh, hz, 0);
    ratio = step.ratio;
    ASSERT_NEAR(ratio / (hz * 0.016742706298828125), 1.0, 0.005 + 1e-9);
    queued = std::max(0.0, queued - bytes_per_second * ratio / hz);
    if (pass >= 110 * 60) {
      late_average += step.average;
      ++late_passes;
    }
  }
  EXPECT_NEAR(late_average / late_passes, 3.0, 0.5);
}

}  // namespace
}  // namespace quillmere
