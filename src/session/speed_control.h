// Fast forward, slow motion and rewind decided once per pass of the main loop: whether the game runs
// backwards, how many frames each step emulates, which caption shows, and when the audio must be reset.
#pragma once

#include "storage/settings_registry.h"

#include <cstdint>
#include <string>

namespace quillmere {

using settings::FastForwardSpeed;

// Frames emulated per paced frame at a fast-forward speed: 2, 3, 4 or 8; as fast as possible counts
// as 8 for the sound's queue and runs more frames when the pass has time for them.
int fast_forward_multiplier(FastForwardSpeed speed);
// Above this multiplier the game is silent: its sound would only be noise.
inline constexpr int loudest_fast_forward = 4;
// As fast as possible: a pass keeps emulating until this much of each paced frame is used, leaving
// the rest for drawing.
inline constexpr std::int64_t unlimited_budget_ns = 12'000'000;

inline constexpr const char* rewind_refused_hardcore = "Rewind is off in RetroAchievements hardcore mode";
inline constexpr const char* rewind_refused_setting = "Rewind is turned off (F1 > Controls)";
inline constexpr double refusal_caption_seconds = 3.0;
inline constexpr double overlay_caption_seconds = 0.2;  // renewed each pass, gone right after release

struct SpeedInputs {
  bool playing = false;  // in the game with a machine, not the test pattern, menu closed, not paused
  bool rewind_held = false;
  bool fast_forward_held = false;
  bool fast_forward_toggle = false;
  bool slow_motion_held = false;
  bool hardcore = false;
  bool rewind_enabled = settings::rewind_enabled.fallback;
  FastForwardSpeed fast_forward = FastForwardSpeed::x2;
  bool history_empty = true;
};

struct SpeedDecision {
  bool rewinding = false;
  int multiplier = 1;
  bool unlimited = false;            // as fast as possible
  bool slow_motion = false;          // half speed
  bool clear_audio = false;          // the audio stream is emptied
  bool reset_audio_average = false;  // the pacing's queue average starts over
  bool clear_history = false;        // rewind became disallowed
  std::string caption;               // empty: none this pass
  double caption_seconds = 0;
};

class SpeedControl {
 public:
  SpeedDecision update(const SpeedInputs& in);
  bool rewinding() const { return rewinding_; }
  int multiplier() const { return multiplier_; }
  bool unlimited() const { return unlimited_; }
  bool slow_motion() const { return slow_; }
  // The frames of a pass whose pacing planned `paced` (0, 1 or 2): that times the multiplier, or in
  // slow motion one for every second paced frame. As fast as possible, this is the least the pass
  // runs; it goes on while its time budget lasts.
  int frames_for_pass(int paced);
  // Whether the game sounds at this speed (not in slow motion, not above four times).
  bool audible() const { return !slow_ && multiplier_ <= loudest_fast_forward; }

 private:
  bool rewinding_ = false;
  int multiplier_ = 1;
  bool unlimited_ = false;
  bool slow_ = false;
  int slow_carry_ = 0;  // paced frames slow motion has not turned into a frame yet
  bool rewind_was_held_ = false;
};

}  // namespace quillmere
