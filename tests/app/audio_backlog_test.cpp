// The start-up backlog of the sound queue: dropped once, between zero crossings, within two seconds,
// and never so much that the device runs dry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/audio_backlog.h"

namespace quillmere {
namespace {

constexpr std::int64_t frame_ns = 16'742'706;

std::vector<std::int16_t> stereo(std::initializer_list<int> mono_values) {
  std::vector<std::int16_t> out;
  for (int v : mono_values) {
    out.push_back(std::int16_t(v));
    out.push_back(std::int16_t(v));
  }
  return out;
}

TEST(AudioBacklog, ZeroCrossingsByDirection) {
  struct Case {
    std::vector<std::int16_t> samples;
    long from;
    bool rising;
    long expected;
  };
  const Case cases[] = {
      {stereo({-5, -1, 3, 4, -2}), 1, true, 2},  {stereo({-5, -1, 3, 4, -2}), 1, false, 4},
      {stereo({-5, -1, 3, 4, -2}), 3, true, -1},  // no rise after the first
      {stereo({-5, 0, 3}), 1, true, 1},           // reaching zero counts
      {stereo({0, 0, 0}), 1, false, 1},           // silence: anywhere
      {stereo({7, 7, 7}), 1, true, -1},           // a constant level has none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zero_crossing(c.samples, c.from, c.rising), c.expected);
  }
  // The mono sum decides: the channels apart may both be off zero.
  const std::vector<std::int16_t> split = {-4, 2, 4, -2};
  EXPECT_EQ(zero_crossing(split, 1, true), 1);
}

// A model of the device: each GBA frame it plays 548.625 stereo frames from the queue, and the game
// adds one frame of a 440 Hz tone through the trim.
struct Playback {
  explicit Playback(double queued_frames) : queue(queued_frames * sound_frames_per_gba_frame) {}
  std::vector<std::int16_t> next_frame() {
    std::vector<std::int16_t> out;
    const int count = int(std::floor((frame_number + 1) * sound_frames_per_gba_frame)) -
                      int(std::floor(frame_number * sound_frames_per_gba_frame));
    for (int i = 0; i < count; ++i, ++phase) {
      const auto v = std::int16_t(std::lround(8000 * std::sin(phase * 2 * 3.14159265358979 * 440 / 32768)));
      out.push_back(v);
      out.push_back(v);
    }
    ++frame_number;
    return out;
  }
  // One frame: the device plays, then the frame's sound goes through the trim into the queue. The
  // fill the trim sees is the level after the last frame was queued, as the rate control measures it.
  void step(BacklogTrim& trim, std::int64_t now_ns) {
    const double fill = queue / sound_frames_per_gba_frame;
    queue -= sound_frames_per_gba_frame;
    lowest = std::min(lowest, queue);
    const std::vector<std::int16_t> frame = next_frame();
    const auto kept = trim.filter(frame, fill, 3.0, now_ns);
    for (std::size_t i = 2; i < kept.size(); i += 2) {
      // Within the piece handed on, the tone is continuous (the joint included).
      largest_step = std::max(largest_step, std::abs(kept[i] - kept[i - 2]));
    }
    if (!kept.empty() && have_last) largest_step = std::max(largest_step, std::abs(kept[0] - last));
    if (!kept.empty()) {
      last = kept[kept.size() - 2];
      have_last = true;
    }
    queue += double(kept.size() / 2);
  }
  double queue;
  double lowest = 1e9;
  int largest_step = 0;
  std::int16_t last = 0;
  bool have_last = false;
  long phase = 0;
  int frame_number = 0;
};

TEST(AudioBacklog, DropsTheBacklogOnceWithinTwoSecondsWithoutAClickOrAGap) {
  for (double backlog : {1.0, 2.5, 9.0}) {
    Playback playback(3.0 + backlog);
    BacklogTrim trim;
    trim.arm(0);
    int finished_at = -1;
    for (int frame = 1; frame <= 180; ++frame) {
      playback.step(trim, frame * frame_ns);
      if (trim.take_finished()) {
        EXPECT_EQ(finished_at, -1) << "a second trim";
        finished_at = frame;
      }
    }
    ASSERT_GT(finished_at, 0) << backlog;
    EXPECT_LE(finished_at * frame_ns, backlog_window_ns) << backlog;
    EXPECT_NEAR(playback.queue / sound_frames_per_gba_frame, 3.0, 0.2) << backlog;
    EXPECT_GT(playback.lowest, 0.0) << "the device ran dry, backlog " << backlog;
    // A 440 Hz tone of amplitude 8000 moves at most 675 a sample: the joint adds no jump.
    EXPECT_LE(playback.largest_step, 700) << backlog;
  }
}

TEST(AudioBacklog, LeavesTheQueueAloneBeforeTheBurstEndsAfterTwoSecondsAndBelowTheMargin) {
  struct Case {
    double backlog;
    std::int64_t armed_ns_before;  // how long before the first frame the trim was armed
    bool armed;
  };
  const Case cases[] = {
      {0.5, 0, true},                  // within the margin: the rate control's job
      {4.0, backlog_window_ns, true},  // too late after the start
      {4.0, 0, false},                 // never armed (steady play)
  };
  for (const Case& c : cases) {
    Playback playback(3.0 + c.backlog);
    BacklogTrim trim;
    if (c.armed) trim.arm(-c.armed_ns_before);
    for (int frame = 1; frame <= 60; ++frame) playback.step(trim, frame * frame_ns);
    EXPECT_FALSE(trim.take_finished()) << c.backlog;
    EXPECT_NEAR(playback.queue / sound_frames_per_gba_frame, 3.0 + c.backlog, 0.01) << c.backlog;
  }
  // Within the first half second nothing is cut yet.
  Playback early(7.0);
  BacklogTrim trim;
  trim.arm(0);
  for (int frame = 1; frame * frame_ns < backlog_settle_ns; ++frame) early.step(trim, frame * frame_ns);
  EXPECT_NEAR(early.queue / sound_frames_per_gba_frame, 7.0, 0.01);
}

}  // namespace
}  // namespace quillmere
