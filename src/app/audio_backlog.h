// The sound queue's start-up backlog, dropped once instead of drained. After a start, a reset or a
// return from the menu the queue can settle well above its target (frames run in a burst while the
// window opens); the rate control, held to +-0.5 %, would take minutes to drain it. Instead, within
// the first two seconds, the excess is cut out of the incoming sound in one piece: the frame's sound
// stops at a zero crossing and resumes at a later crossing in the same direction, so the joint makes
// no click, and since only sound not yet queued is cut, the device never runs dry. Pure: the caller
// supplies the clock and the queue.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillmere {

// Stereo frames of sound per GBA frame (32,768 Hz over 59.7275 Hz).
inline constexpr double sound_frames_per_gba_frame = 548.625;
// The trim waits this long after a start for the burst to end, and gives up after two seconds.
inline constexpr std::int64_t backlog_settle_ns = 500'000'000;
inline constexpr std::int64_t backlog_window_ns = 2'000'000'000;
// A backlog smaller than this (in GBA frames above the target) is left to the rate control.
inline constexpr double backlog_margin_frames = 0.75;

// Where a stereo frame's mono sum (left + right) crosses zero: index i such that sample i - 1 and i
// lie on different sides of zero, or i is exactly zero; searched from `from`. `rising` picks the
// direction (from below to at-or-above zero). Returns -1 when there is none.
long zero_crossing(std::span<const std::int16_t> stereo, long from, bool rising);

class BacklogTrim {
 public:
  // A start, reset or return from the menu: the next two seconds may trim once.
  void arm(std::int64_t now_ns);

  // One frame's stereo samples on their way to the queue. `queued_frames` is the queue's (smoothed)
  // fill in GBA frames before them, `target_frames` its target. Returns what to queue: the samples
  // themselves, or a shortened copy while a trim is under way.
  std::span<const std::int16_t> filter(std::span<const std::int16_t> stereo, double queued_frames, double target_frames,
                                       std::int64_t now_ns);

  // True once after a trim finished: the queue's average should start again from the next measurement.
  bool take_finished();
  bool trimming() const { return state_ == State::skipping; }

 private:
  enum class State { idle, armed, skipping };
  State state_ = State::idle;
  std::int64_t armed_at_ns_ = 0;
  long skip_left_ = 0;      // stereo frames still to drop
  bool cut_rising_ = true;  // direction of the crossing where the sound stopped
  bool finished_ = false;
  std::vector<std::int16_t> kept_;
};

}  // namespace quillmere
