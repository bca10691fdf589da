// Feeds each emulated frame's sound into the SDL audio stream and steers the stream's playback
// rate once per pass. The stream itself belongs to App; without one (muted, no device) every call
// here does nothing.
#pragma once

#include "app/audio_backlog.h"
#include "app/audio_rate.h"

#include <cstdint>
#include <span>

struct SDL_AudioStream;

namespace quillmere {

class AudioOutput {
 public:
  explicit AudioOutput(bool verbose) : verbose_(verbose) {}

  // Also reads the device's own buffer, which the latency figures add to the queue.
  void set_stream(SDL_AudioStream* stream);
  SDL_AudioStream* stream() const { return stream_; }

  // One frame's signed 16-bit stereo samples, at the gain the levels give.
  void queue_frame_audio(std::span<const std::int16_t> samples, const AudioLevelInputs& levels);

  // After the frames of a pass: measures the queue and sets the frequency ratio.
  void control_rate(int multiplier, PacingMode mode, double refresh_hz, std::int64_t now_ns);

  // Drops queued sound so nothing stale plays (entering the game, closing the menu, leaving
  // fast forward); the queue's average starts again, and a backlog that builds in the next two
  // seconds is dropped once (audio_backlog.h).
  void clear();
  // Ends the sound without a click: after what is queued, a few milliseconds from the last sample
  // down to silence (the game pausing, the window going away).
  void fade_out();
  void reset_average() { rate_.reset_average(); }
  void set_target_extra(double frames) { rate_.set_target_extra(frames); }
  const RateControl& rate() const { return rate_; }
  // What the player hears behind the game: the queue plus the device's buffer, in milliseconds, as
  // of the last control_rate (0 without a stream).
  double latency_ms() const { return queue_ms_ + device_ms_; }
  double queue_ms() const { return queue_ms_; }
  double device_ms() const { return device_ms_; }

 private:
  SDL_AudioStream* stream_ = nullptr;
  RateControl rate_;
  BacklogTrim trim_;
  double queue_ms_ = 0.0;
  double device_ms_ = 0.0;
  bool verbose_ = false;
  std::int16_t last_left_ = 0, last_right_ = 0;  // the last sample pair queued
};

}  // namespace quillmere
