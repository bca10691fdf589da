/*
 * Turns clock readings into a frame count and a sleep for one pass of the loop. choose_pacing_mode
 * picks a strategy from vsync and the refresh rate, and set_mode installs it. frames_this_pass
 * then measures the time since the previous pass; in timer mode it just answers one frame, and
 * sleep_to_next_frame supplies the wait.
 */
#include "app/pacing.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quillmere {

const char* pacing_mode_name(PacingMode mode) {
  switch (mode) {
    case PacingMode::one_per_refresh: return "one frame per refresh";
    case PacingMode::accumulator: return "accumulator pacing";
    case PacingMode::timer: return "timer pacing";
  }
  return "timer pacing";
}

double display_refresh_rate(int numerator, int denominator, float refresh_rate) {
  if (numerator > 0 && denominator > 0) return static_cast<double>(numerator) / denominator;
  return refresh_rate > 0.0f ? static_cast<double>(refresh_rate) : 0.0;
}

PacingMode choose_pacing_mode(bool vsync, double refresh_hz) {
  if (!vsync) return PacingMode::timer;
  // 60 Hz is 0.46% above the GBA rate and gets one frame per refresh; 75 Hz is 26% above and gets
  // the accumulator, as does an unknown rate (0).
  if (refresh_hz > 0.0 && std::abs(refresh_hz / gba_frame_rate - 1.0) < one_per_refresh_tolerance) {
    return PacingMode::one_per_refresh;
  }
  return PacingMode::accumulator;
}

bool pacing_mode_from_name(const char* name, PacingMode& mode) {
  if (name == nullptr) return false;
  const std::string_view text(name);
  if (text == "refresh") mode = PacingMode::one_per_refresh;
  else if (text == "accumulator") mode = PacingMode::accumulator;
  else if (text == "timer") mode = PacingMode::timer;
  else return false;
  return true;
}

void FramePacer::set_mode(PacingMode mode, double refresh_hz) {
  if (mode != mode_ || refresh_hz != refresh_hz_) {
    carry_ns_ = 0.0;
    accumulator_ns_ = 0;
  }
  mode_ = mode;
  refresh_hz_ = refresh_hz;
}

void FramePacer::restart() {
  carry_ns_ = 0.0;
  accumulator_ns_ = 0;
  have_previous_pass_ = false;
  next_frame_ns_ = 0;
}

PassPlan FramePacer::frames_this_pass(std::int64_t now_ns) {
  const std::int64_t dt = have_previous_pass_ ? now_ns - previous_pass_ns_ : 0;
  previous_pass_ns_ = now_ns;
  have_previous_pass_ = true;

  PassPlan plan;
  switch (mode_) {
    case PacingMode::one_per_refresh: {
      const double p = 1e9 / refresh_hz_;
      // The error adds up over passes, so jitter within two periods still gives one frame.
      double e = static_cast<double>(dt) - p + carry_ns_;
      if (e < -2.0 * p) {
        // Ahead of the display (vsync is not blocking): skip this refresh and wait a little.
        plan.frames = 0;
        e += p;
        plan.sleep_ns = static_cast<std::int64_t>(p / 2.0);
      } else if (e > 2.0 * p) {
        // Refreshes were missed: catch up by one.
        plan.frames = 2;
        e -= p;
      } else {
        plan.frames = 1;
      }
      // Bounds the catch-up: after a long stall, passes run two frames only until the carry is
      // back to about two periods.
      carry_ns_ = std::clamp(e, -4.0 * p, 4.0 * p);
      break;
    }
    case PacingMode::accumulator:
      // A clock step backwards adds nothing. At 144 Hz a pass adds about 6.94 ms: the third
      // reaches 20.83 ms, runs one frame and keeps 4.09 ms.
      accumulator_ns_ = std::min(accumulator_ns_ + std::max<std::int64_t>(dt, 0), accumulator_cap_ns);
      while (plan.frames < 2 && accumulator_ns_ > gba_frame_ns - 1) {
        accumulator_ns_ -= gba_frame_ns;
        ++plan.frames;
      }
      break;
    case PacingMode::timer: plan.frames = 1; break;
  }
  return plan;
}

std::int64_t FramePacer::sleep_to_next_frame(std::int64_t now_ns) {
  if (mode_ != PacingMode::timer) return 0;
  // Counted from the last deadline, not from now, so oversleeping by 1 ms shortens the next sleep
  // by 1 ms.
  next_frame_ns_ += gba_frame_ns;
  if (now_ns < next_frame_ns_) return next_frame_ns_ - now_ns;
  // Late: a small lateness is made up by not sleeping; a long stall restarts the schedule.
  if (now_ns - next_frame_ns_ > resync_threshold_ns) next_frame_ns_ = now_ns;
  return 0;
}

}  // namespace quillmere
