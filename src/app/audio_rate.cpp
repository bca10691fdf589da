#include "app/audio_rate.h"

#include <algorithm>

namespace quillmere {

bool audio_queue_full(int queued_bytes, int multiplier) {
  // At multiplier 1 the ceiling is about 11.9 frames; the product is taken in 64 bits so it cannot
  // overflow int.
  return static_cast<std::int64_t>(queued_bytes) >= static_cast<std::int64_t>(multiplier) * audio_queue_ceiling;
}

float audio_gain(const AudioLevelInputs& in) {
  const bool fast_forward_silence = in.multiplier > 1 && !in.fast_forward_sound;
  if (in.silent || in.muted || fast_forward_silence) return 0.0f;
  const double volume = std::clamp(in.volume_percent, 0, 100) / 100.0;
  return static_cast<float>(volume * (in.in_game ? 1.0 : launcher_volume));
}

LatencyTarget latency_target(settings::SoundLatency latency) {
  switch (latency) {
    // A device buffer below the device's own choice played with gaps in PulseAudio: Low takes one
    // frame off the queue only.
    case settings::SoundLatency::low: return {1.0, 0};
    case settings::SoundLatency::normal: return {rate_target_extra_frames, 0};
    case settings::SoundLatency::safe: return {4.0, 2048};
  }
  return {};
}

RateStep RateControl::update(int queued_bytes, int multiplier, PacingMode mode, double refresh_hz,
                             std::int64_t now_ns) {
  RateStep step;
  step.queued_frames = queued_bytes / audio_bytes_per_frame;
  average_ =
      average_ < 0.0 ? step.queued_frames : rate_average_keep * average_ + rate_average_take * step.queued_frames;
  step.average = average_;
  const double target = multiplier + target_extra_;
  // Locked to the display, the game runs at the display's speed, and so must the sound.
  const double base = mode == PacingMode::one_per_refresh ? refresh_hz * rate_base_frame_seconds : 1.0;
  const double error = std::clamp((average_ - target) / target, -1.0, 1.0);
  step.ratio = (1.0 + rate_control_gain * error) * base * multiplier;
  if (now_ns >= next_log_ns_) {
    step.log = true;
    next_log_ns_ = now_ns + 1'000'000'000;
  }
  return step;
}

}  // namespace quillmere
