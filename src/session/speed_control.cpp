/*
 * Turns one pass's inputs into one decision, remembering the previous pass so that audio resets
 * and the refusal caption come only on a change. Rewind is settled first because it suppresses
 * fast forward.
 */
#include "session/speed_control.h"

namespace quillmere {

int fast_forward_multiplier(int setting) { return setting > 3 ? 4 : 2; }

SpeedDecision SpeedControl::update(const SpeedInputs& in) {
  SpeedDecision d;
  const bool was_rewinding = rewinding_;
  const bool held = in.playing && in.rewind_held;
  const bool allowed = !in.hardcore && in.rewind_enabled;
  d.clear_history = !allowed;

  rewinding_ = held && allowed;
  // rewind_was_held_ is updated after this test, so holding the key shows the refusal at most once
  // per press.
  if (held && !allowed && !rewind_was_held_) {
    d.caption = in.hardcore ? rewind_refused_hardcore : rewind_refused_setting;
    d.caption_seconds = refusal_caption_seconds;
  }
  rewind_was_held_ = held;
  if (rewinding_ && !was_rewinding) d.clear_audio = true;

  int multiplier = 1;
  if (in.playing && !rewinding_ && (in.fast_forward_held || in.fast_forward_toggle)) {
    multiplier = fast_forward_multiplier(in.fast_forward_setting);
  }
  // Starting a rewind during fast forward also lands here, as the multiplier falls back to 1.
  if (multiplier != multiplier_) {
    if (multiplier == 1) d.clear_audio = true;
    d.reset_audio_average = true;
    multiplier_ = multiplier;
  }

  if (rewinding_) {
    d.caption = in.history_empty ? "<< Rewind (no older history)" : "<< Rewind";
    d.caption_seconds = overlay_caption_seconds;
  } else if (multiplier_ > 1) {
    d.caption = ">> Fast forward " + std::to_string(multiplier_) + "x";
    d.caption_seconds = overlay_caption_seconds;
  }
  d.rewinding = rewinding_;
  d.multiplier = multiplier_;
  return d;
}

}  // namespace quillmere
