// Run-ahead: after each real frame the machine runs one or two more with the same keys, the last of
// their pictures is the one shown, and the real state comes back. A game that takes a frame or two to
// show a press then shows it that much sooner. The extra frames' sound is dropped, their battery
// writes held back, and nothing else (rewind, rumble, cheats, achievements) ever sees them: the
// caller runs and observes the real frame first, then hands the machine to `RunAhead::run`.
#pragma once

#include "core/output_format.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillmere {

struct Machine;
class Checkpoint;

inline constexpr int max_run_ahead_frames = 2;

// "display.run_ahead" read as a number of frames: 0, 1 or 2.
int run_ahead_frames(int setting);

// The picture to show for a frame: 240 columns, or wider in the widescreen view.
struct ShownPicture {
  const std::uint16_t* pixels = nullptr;
  int width = int(screen_width);
};

// The picture a machine shows after a frame: its widescreen view when it has one.
ShownPicture machine_picture(const Machine& m);

class RunAhead {
 public:
  RunAhead();
  ~RunAhead();
  RunAhead(const RunAhead&) = delete;
  RunAhead& operator=(const RunAhead&) = delete;

  // Runs `frames` unobserved frames from m's present state with its present keys and restores the
  // state. Returns the last of their pictures (valid until the next call), or null pixels when
  // nothing ran: frames 0, or run-ahead has failed before. A failed snapshot or restore sets failed().
  ShownPicture run(Machine& m, int frames);

  // A snapshot could not be taken or restored; run-ahead stays off from then on.
  bool failed() const { return failed_; }

 private:
  std::unique_ptr<Checkpoint> checkpoint_;  // held here so that the session's headers need no Machine
  std::vector<std::uint16_t> picture_;
  std::vector<std::int16_t> dropped_sound_;
  bool failed_ = false;
};

// How many frames of run-ahead a shown frame gets: the setting, but none while fast forward or rewind
// runs, and after them one more frame per shown frame up to the setting, so the picture steps
// forward a frame at a time instead of jumping. A pause keeps the level (the paused picture is
// already the one ahead).
class RunAheadLevel {
 public:
  int next(int setting, bool fast_forward_or_rewind);

 private:
  int level_ = 0;
};

}  // namespace quillmere
