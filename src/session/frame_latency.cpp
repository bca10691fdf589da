#include "session/frame_latency.h"

#include "session/run_ahead.h"
#include "base/input_script.h"
#include "core/snapshot/checkpoint.h"
#include "core/sound/sound.h"

#include <algorithm>
#include <memory>

namespace quillmere {
namespace {

// Runs frames [from, to) and keeps each frame's shown picture.
std::vector<std::vector<u16>> shown_pictures(Machine& m, InputScript& script, const LatencyCase& c, bool press,
                                             int run_ahead, int from, int to) {
  RunAhead ahead;
  std::vector<s16> sound;
  std::vector<std::vector<u16>> pictures;
  for (int frame = from; frame < to; ++frame) {
    std::uint16_t mask = script.mask_for_frame(frame);
    if (press && frame >= c.press_frame && frame < c.press_frame + c.hold_frames) mask |= c.press_mask;
    m.set_keys(mask);
    m.run_frame();
    sound.clear();
    take_samples(m, sound);
    ShownPicture shown = ahead.run(m, run_ahead);
    if (!shown.pixels) shown = machine_picture(m);
    pictures.emplace_back(shown.pixels, shown.pixels + std::size_t(shown.width) * screen_height);
  }
  return pictures;
}

}  // namespace

std::vector<LatencyCase> standin_latency_cases() {
  return {
      {"walk right", "30:8,32:0", 120, 0x10, 30},
      {"open the journal", "30:8,32:0", 120, 0x8, 2},
      {"Start on the title", "", 30, 0x8, 2},
  };
}

int frames_until_press_shows(const std::vector<u8>& rom, const LatencyCase& c, int run_ahead, int window) {
  auto machine = Machine::create(rom, {});
  InputScript lead_in(parse_input_script(c.lead_in));
  std::vector<s16> sound;
  for (int frame = 0; frame < c.press_frame; ++frame) {
    machine->set_keys(lead_in.mask_for_frame(frame));
    machine->run_frame();
    sound.clear();
    take_samples(*machine, sound);
  }
  Checkpoint start;
  start.take(*machine);
  InputScript lead_in_copy = lead_in;
  const int end = c.press_frame + window;
  const auto without = shown_pictures(*machine, lead_in, c, false, run_ahead, c.press_frame, end);
  if (!start.restore(*machine)) return -1;
  const auto with = shown_pictures(*machine, lead_in_copy, c, true, run_ahead, c.press_frame, end);
  for (std::size_t i = 0; i < with.size(); ++i) {
    if (with[i] != without[i]) return int(i) + 1;
  }
  return -1;
}

}  // namespace quillmere
