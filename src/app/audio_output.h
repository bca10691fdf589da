// Feeds each emulated frame's sound into the SDL audio stream and steers the stream's playback
// rate once per pass. The stream itself belongs to App; without one (muted, no device) every call
// here does nothing.
#pragma once

#include "app/audio_rate.h"

#include <cstdint>
#include <span>

struct SDL_AudioStream;

namespace quillmere {

class AudioOutput {
public:
  explicit AudioOutput(bool verbose) : verbose_(verbose) {}

  void set_stream(SDL_AudioStream* stream) { stream_ = stream; }
  SDL_AudioStream* stream() const { return stream_; }

  // One frame's signed 16-bit stereo samples, at the gain the levels give.
  void queue_frame_audio(std::span<const std::int16_t> samples, const AudioLevelInputs& levels);

  // After the frames of a pass: measures the queue and sets the frequency ratio.
  void control_rate(int multiplier, PacingMode mode, double refresh_hz, std::int64_t now_ns);

  // Drops queued sound so nothing stale plays (entering the game, closing the menu, leaving
  // fast forward).
  void clear();
  void reset_average() { rate_.reset_average(); }
  const RateControl& rate() const { return rate_; }

private:
  SDL_AudioStream* stream_ = nullptr;
  RateControl rate_;
  bool verbose_ = false;
};

}  // namespace quillmere
