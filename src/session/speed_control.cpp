/*
 * Turns the held keys and settings into one speed mode per update, along with its caption and the
 * clearing of sound or history that a change calls for. `update` keeps the mode in members, and
 * `frames_for_pass` reads them, so its answer follows the latest update.
 */
#include "session/speed_control.h"

namespace quillmere {

int fast_forward_multiplier(FastForwardSpeed speed) {
  switch (speed) {
    case FastForwardSpeed::x2: return 2;
    case FastForwardSpeed::x3: return 3;
    case FastForwardSpeed::x4: return 4;
    case FastForwardSpeed::x8:
    case FastForwardSpeed::unlimited: return 8;
  }
  return 2;
}

SpeedDecision SpeedControl::update(const SpeedInputs& in) {
  SpeedDecision d;
  const bool was_rewinding = rewinding_;
  const bool held = in.playing && in.rewind_held;
  const bool allowed = !in.hardcore && in.rewind_enabled;
  d.clear_history = !allowed;

  rewinding_ = held && allowed;
  // `rewind_was_held_` limits the refusal to the first update of a hold; the key must be released
  // before it is raised again.
  if (held && !allowed && !rewind_was_held_) {
    d.caption = in.hardcore ? rewind_refused_hardcore : rewind_refused_setting;
    d.caption_seconds = refusal_caption_seconds;
  }
  rewind_was_held_ = held;
  if (rewinding_ && !was_rewinding) d.clear_audio = true;

  // Rewind wins over fast forward, and fast forward over slow motion.
  const bool fast = in.playing && !rewinding_ && (in.fast_forward_held || in.fast_forward_toggle);
  const int multiplier = fast ? fast_forward_multiplier(in.fast_forward) : 1;
  unlimited_ = fast && in.fast_forward == FastForwardSpeed::unlimited;
  const bool slow = in.playing && !rewinding_ && !fast && in.slow_motion_held;
  // Going between x8 and unlimited is no change here, since both multiply by 8; only the caption
  // differs.
  if (multiplier != multiplier_ || slow != slow_) {
    // Back at normal speed nothing stale plays; slow motion is silent and starts from an empty queue.
    if (multiplier == 1) d.clear_audio = true;
    d.reset_audio_average = true;
    multiplier_ = multiplier;
    slow_ = slow;
    // A half frame left from an earlier slow motion must not count towards the next one.
    slow_carry_ = 0;
  }

  if (rewinding_) {
    d.caption = in.history_empty ? "<< Rewind (no older history)" : "<< Rewind";
    d.caption_seconds = overlay_caption_seconds;
  } else if (unlimited_) {
    d.caption = ">> Fast forward (as fast as possible)";
    d.caption_seconds = overlay_caption_seconds;
  } else if (multiplier_ > 1) {
    d.caption = ">> Fast forward " + std::to_string(multiplier_) + "x";
    d.caption_seconds = overlay_caption_seconds;
  } else if (slow_) {
    d.caption = "> Slow motion (half speed)";
    d.caption_seconds = overlay_caption_seconds;
  }
  d.rewinding = rewinding_;
  d.multiplier = multiplier_;
  d.unlimited = unlimited_;
  d.slow_motion = slow_;
  return d;
}

int SpeedControl::frames_for_pass(int paced) {
  if (!slow_) return paced * multiplier_;
  // The odd frame is carried over: passes of 1, 1 and 1 run 0, 1 and 0 frames, and a pass of 3
  // from an empty carry runs 1 and keeps 1.
  slow_carry_ += paced;
  const int frames = slow_carry_ / 2;
  slow_carry_ %= 2;
  return frames;
}

}  // namespace quillmere
