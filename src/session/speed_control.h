// Fast forward and rewind decided once per pass of the main loop: whether the game runs backwards,
// how many frames each step emulates, which caption shows, and when the audio must be reset.
#pragma once

#include "storage/settings_registry.h"

#include <string>

namespace quillmere {

// "speed.fast_forward": a value above 3 means four times, anything else twice.
int fast_forward_multiplier(int setting);

inline constexpr const char* rewind_refused_hardcore = "Rewind is off in RetroAchievements hardcore mode";
inline constexpr const char* rewind_refused_setting = "Rewind is turned off (F1 > Controls)";
inline constexpr double refusal_caption_seconds = 3.0;
inline constexpr double overlay_caption_seconds = 0.2;  // renewed each pass, gone right after release

struct SpeedInputs {
  bool playing = false;  // in the game with a machine, not the test pattern, menu closed
  bool rewind_held = false;
  bool fast_forward_held = false;
  bool fast_forward_toggle = false;
  bool hardcore = false;
  bool rewind_enabled = settings::rewind_enabled.fallback;
  int fast_forward_setting = settings::fast_forward.fallback;
  bool history_empty = true;
};

struct SpeedDecision {
  bool rewinding = false;
  int multiplier = 1;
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

 private:
  bool rewinding_ = false;
  int multiplier_ = 1;
  bool rewind_was_held_ = false;
};

}  // namespace quillmere
