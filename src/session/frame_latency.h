// Latency in frames, measured deterministically: the game runs twice from the same moment, once with
// a press and once without, and the pictures that would be shown are compared frame by frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillmere {

struct Machine;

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

// Keys of each frame, counted from the moment the comparison starts (0 is its first frame).
using KeysForFrame = std::function<std::uint16_t(int frame)>;

// Two machines at the same moment run up to `window` frames, one with `with` keys and one with
// `without`, each showing what run-ahead of `run_ahead` frames would show. Returns the shown frames
// up to and including the first picture that differs: 1 when the first frame's picture already
// differs (the least any run-ahead can reach); -1 when nothing differs within the window.
int frames_until_keys_show(Machine& with_machine, Machine& without_machine, const KeysForFrame& with,
                           const KeysForFrame& without, int run_ahead, int window = 30);

// The same for a case of the stand-in, from power-on through its lead-in.
int frames_until_press_shows(const std::vector<std::uint8_t>& rom, const LatencyCase& c, int run_ahead,
                             int window = 30);

}  // namespace quillmere
