// How many emulated frames each pass of the main loop runs, so that the game keeps its own
// 59.7275 Hz on displays of any rate, and when a pass without vsync should wake up again.
// Pure: the caller supplies the clock (nanoseconds) and carries out the sleeps.
#pragma once

#include <cstdint>

namespace quillmere {

inline constexpr double gba_frame_rate = 59.72750056960583;
inline constexpr std::int64_t gba_frame_ns = 16'742'706;
inline constexpr std::int64_t accumulator_cap_ns = 4 * gba_frame_ns;   // 66,970,824
inline constexpr std::int64_t resync_threshold_ns = 5 * gba_frame_ns;  // 83,713,530
// A display within this fraction of the GBA rate shows one emulated frame per refresh.
inline constexpr double one_per_refresh_tolerance = 0.015;

enum class PacingMode { one_per_refresh, accumulator, timer };

// "one frame per refresh", "accumulator pacing" or "timer pacing" (the verbose log's names).
const char* pacing_mode_name(PacingMode mode);

// The refresh rate of a display mode: numerator / denominator when both are positive, else the
// mode's own floating-point rate (0 when unknown).
double display_refresh_rate(int numerator, int denominator, float refresh_rate);

PacingMode choose_pacing_mode(bool vsync, double refresh_hz);

// The mode a measurement asks for by name ("refresh", "accumulator" or "timer"; the environment
// variable QUILLMERE_PACING): false for any other text.
bool pacing_mode_from_name(const char* name, PacingMode& mode);

// What one pass does: run `frames` (0, 1 or 2) and afterwards sleep `sleep_ns` (0: no sleep).
struct PassPlan {
  int frames = 0;
  std::int64_t sleep_ns = 0;
};

class FramePacer {
 public:
  // Sets the mode; the carried error or accumulator restarts when the mode or the rate changes.
  void set_mode(PacingMode mode, double refresh_hz);
  PacingMode mode() const { return mode_; }
  double refresh_hz() const { return refresh_hz_; }

  // Forgets the time of the last pass, so the pass after a long wait (the window was away) counts as
  // the first: no frames to catch up.
  void restart();
  // Called once per pass with the clock; the first call counts as no time passed.
  PassPlan frames_this_pass(std::int64_t now_ns);

  // Timer pacing only (other modes return 0): advances the next frame time by one GBA frame and
  // returns how long to sleep from now to reach it. After a long stall the schedule restarts at
  // now instead of running a burst of frames to catch up.
  std::int64_t sleep_to_next_frame(std::int64_t now_ns);

 private:
  PacingMode mode_ = PacingMode::timer;
  double refresh_hz_ = 0.0;
  double carry_ns_ = 0.0;            // one frame per refresh: lead (-) or lag (+) on the display
  std::int64_t accumulator_ns_ = 0;  // accumulator pacing: time not yet turned into frames
  std::int64_t previous_pass_ns_ = 0;
  bool have_previous_pass_ = false;
  std::int64_t next_frame_ns_ = 0;
};

}  // namespace quillmere
