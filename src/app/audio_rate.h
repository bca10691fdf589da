// The sound side of pacing, as pure rules: when a frame's samples are dropped, how loud they play,
// and the playback-rate steering that keeps the device's queue near its target without drifting.
#pragma once

#include "app/pacing.h"
#include "storage/settings_registry.h"

#include <cstdint>

namespace quillmere {

// 32,768 stereo frames of 4 bytes per second, over 59.7275 GBA frames per second.
inline constexpr double audio_bytes_per_frame = 2194.5;
// Per step of the fast-forward multiplier: beyond this many queued bytes new samples are dropped.
inline constexpr int audio_queue_ceiling = 26'212;
inline constexpr double rate_control_gain = 0.005;
inline constexpr double rate_average_keep = 0.95;
inline constexpr double rate_average_take = 0.05;
inline constexpr double rate_target_extra_frames = 2.0;  // at the Normal latency

// What each "Sound latency" choice asks for: the queue's target beyond the fast-forward multiplier, in
// GBA frames, and the sound device's buffer in sample frames (0: the device's own choice).
struct LatencyTarget {
  double extra_frames = rate_target_extra_frames;
  int device_frames = 0;
};
LatencyTarget latency_target(settings::SoundLatency latency);
// The GBA frame time as the rate base uses it (a float's worth of 280,896 / 16,777,216 s).
inline constexpr double rate_base_frame_seconds = 0.016742706298828125;
// The launcher's title music plays quieter than the game.
inline constexpr double launcher_volume = 0.35;

// The queue is full enough: this frame's samples are dropped (bounds latency after stalls and
// during fast forward).
bool audio_queue_full(int queued_bytes, int multiplier);

struct AudioLevelInputs {
  int volume_percent = settings::volume.fallback;  // clamped to 0..100
  int multiplier = 1;                              // fast-forward frames per step
  bool fast_forward_sound = settings::fast_forward_sound.fallback;
  bool silent = false;  // the silent-audio launch flag
  bool in_game = true;  // the game screen (else the launcher's music)
  bool muted = false;   // the player's mute key, for this run
};

// The stream gain for a frame's samples; muted samples are still queued so the rate control works.
float audio_gain(const AudioLevelInputs& in);

struct RateStep {
  double queued_frames = 0.0;  // the queue in GBA frames
  double average = 0.0;
  double ratio = 1.0;  // the stream's frequency ratio
  bool log = false;    // time for the once-a-second verbose line
};

class RateControl {
 public:
  // One measurement after the frames of a pass.
  RateStep update(int queued_bytes, int multiplier, PacingMode mode, double refresh_hz, std::int64_t now_ns);
  // The queue's target beyond the multiplier, in GBA frames (the sound latency choice).
  void set_target_extra(double frames) { target_extra_ = frames; }
  double target_extra() const { return target_extra_; }
  // The next measurement becomes the average directly (start, fast-forward multiplier changed).
  void reset_average() { average_ = -1.0; }
  double average() const { return average_; }

 private:
  double average_ = -1.0;  // negative: no average yet
  double target_extra_ = rate_target_extra_frames;
  std::int64_t next_log_ns_ = 0;
};

}  // namespace quillmere
