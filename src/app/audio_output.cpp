#include "app/audio_output.h"

#include <SDL3/SDL_audio.h>

#include <cstdio>

namespace quillmere {

void AudioOutput::queue_frame_audio(std::span<const std::int16_t> samples, const AudioLevelInputs& levels) {
  if (stream_ == nullptr || samples.empty()) return;
  if (audio_queue_full(SDL_GetAudioStreamQueued(stream_), levels.multiplier)) return;
  SDL_SetAudioStreamGain(stream_, audio_gain(levels));
  SDL_PutAudioStreamData(stream_, samples.data(), static_cast<int>(samples.size_bytes()));
}

void AudioOutput::control_rate(int multiplier, PacingMode mode, double refresh_hz, std::int64_t now_ns) {
  if (stream_ == nullptr) return;
  const int queued = SDL_GetAudioStreamQueued(stream_);
  const RateStep step = rate_.update(queued < 0 ? 0 : queued, multiplier, mode, refresh_hz, now_ns);
  SDL_SetAudioStreamFrequencyRatio(stream_, static_cast<float>(step.ratio));
  if (verbose_ && step.log) {
    std::fprintf(stderr, "quillmere: audio queue %.2f frames (avg %.2f), rate ratio %.5f\n", step.queued_frames,
                 step.average, step.ratio);
  }
}

void AudioOutput::clear() {
  if (stream_ != nullptr) SDL_ClearAudioStream(stream_);
}

}  // namespace quillmere
