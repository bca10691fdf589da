/*
 * Passes each frame's samples through the backlog trim into the SDL stream, then adjusts the
 * playback rate from what is queued. The two halves share the rate control's running average:
 * control_rate updates it, and queue_frame_audio hands it to the trim as the queue's fill. The
 * last sample pair queued is kept so that a fade can start from it.
 */
#include "app/audio_output.h"
#include "core/output_format.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_timer.h>

#include <array>
#include <cstdio>

namespace quillmere {

namespace {

constexpr double stream_frames_per_second = sample_rate;
constexpr int fade_frames = 164;  // 5 ms

}  // namespace

void AudioOutput::set_stream(SDL_AudioStream* stream) {
  stream_ = stream;
  // Stays 0 when there is no stream or the device's format can't be read.
  device_ms_ = 0.0;
  if (stream_ == nullptr) return;
  SDL_AudioSpec device_format{};
  int device_frames = 0;
  if (SDL_GetAudioDeviceFormat(SDL_GetAudioStreamDevice(stream_), &device_format, &device_frames) &&
      device_format.freq > 0) {
    // For example, 1024 frames at 48,000 Hz are 21.3 ms.
    device_ms_ = 1000.0 * device_frames / device_format.freq;
  }
}

void AudioOutput::queue_frame_audio(std::span<const std::int16_t> samples, const AudioLevelInputs& levels) {
  if (stream_ == nullptr || samples.empty()) return;
  const int queued = SDL_GetAudioStreamQueued(stream_);
  if (audio_queue_full(queued, levels.multiplier)) return;
  // A negative average means nothing was measured since the last reset, so the raw queue stands
  // in.
  const double fill = rate_.average() >= 0.0 ? rate_.average() : queued / audio_bytes_per_frame;
  const std::span<const std::int16_t> kept =
      trim_.filter(samples, fill, levels.multiplier + rate_.target_extra(), std::int64_t(SDL_GetTicksNS()));
  // The old average still reflects the backlog just cut and would keep steering the rate by it.
  if (trim_.take_finished()) rate_.reset_average();
  if (kept.empty()) return;
  SDL_SetAudioStreamGain(stream_, audio_gain(levels));
  SDL_PutAudioStreamData(stream_, kept.data(), static_cast<int>(kept.size_bytes()));
  if (kept.size() >= 2) {
    last_left_ = kept[kept.size() - 2];
    last_right_ = kept[kept.size() - 1];
  }
}

void AudioOutput::fade_out() {
  if (stream_ == nullptr) return;
  std::array<std::int16_t, 2 * fade_frames> ramp{};
  for (int i = 0; i < fade_frames; ++i) {
    // Runs from 163/164 down to exactly 0, so the ramp ends in silence.
    const double keep = double(fade_frames - 1 - i) / fade_frames;
    ramp[std::size_t(2 * i)] = static_cast<std::int16_t>(last_left_ * keep);
    ramp[std::size_t(2 * i + 1)] = static_cast<std::int16_t>(last_right_ * keep);
  }
  SDL_PutAudioStreamData(stream_, ramp.data(), static_cast<int>(sizeof ramp));
  // A second fade in a row then queues only silence instead of jumping back to the old level.
  last_left_ = last_right_ = 0;
}

void AudioOutput::control_rate(int multiplier, PacingMode mode, double refresh_hz, std::int64_t now_ns) {
  if (stream_ == nullptr) return;
  const int queued = SDL_GetAudioStreamQueued(stream_);
  // SDL reports a failed query as -1, which counts as an empty queue here.
  const RateStep step = rate_.update(queued < 0 ? 0 : queued, multiplier, mode, refresh_hz, now_ns);
  SDL_SetAudioStreamFrequencyRatio(stream_, static_cast<float>(step.ratio));
  // The queue plays at the stream's rate times the ratio.
  queue_ms_ = 1000.0 * (queued < 0 ? 0 : queued) / 4.0 / stream_frames_per_second / step.ratio;
  if (verbose_ && step.log) {
    std::fprintf(stderr,
                 "quillmere: audio queue %.2f frames (avg %.2f), rate ratio %.5f, sound latency %.1f ms (queue %.1f + "
                 "device %.1f)\n",
                 step.queued_frames, step.average, step.ratio, latency_ms(), queue_ms_, device_ms_);
  }
}

void AudioOutput::clear() {
  if (stream_ == nullptr) return;
  SDL_ClearAudioStream(stream_);
  // The dropped sound no longer leads anywhere, so a later fade must not start from its level.
  last_left_ = last_right_ = 0;
  rate_.reset_average();
  trim_.arm(std::int64_t(SDL_GetTicksNS()));
}

}  // namespace quillmere
