// Latency in frames, measured deterministically: the game runs twice from the same start, once with
// a press and once without, and the pictures that would be shown are compared frame by frame.
#pragma once

#include "core/machine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere {

struct LatencyCase {
  const char* name;
  std::string lead_in;  // input script that brings the game to the moment (e.g. starts a new game)
  int press_frame = 0;  // the first frame that runs with the button held
  std::uint16_t press_mask = 0;
  int hold_frames = 1;
};

// The stand-in cartridge's three cases: the hero walking right, opening the journal (the game's
// menu) in a room, and Start on the title screen.
std::vector<LatencyCase> standin_latency_cases();

// Shown frames from the press up to and including the first picture that differs from the run
// without it: 1 when the picture of the frame that first reads the press already shows it (the least
// any run-ahead can reach). -1 when nothing differs within `window` frames.
int frames_until_press_shows(const std::vector<u8>& rom, const LatencyCase& c, int run_ahead, int window = 30);

}  // namespace quillmere
