/*
 * Measures how many shown frames pass before a press changes the picture. A case first plays its
 * lead-in on one machine, then copies that moment into a second through a snapshot. Both then run
 * in lockstep, differing only in their keys, until their pictures differ or the window ends.
 */
#include "session/frame_latency.h"

#include "base/input_script.h"
#include "core/sound/sound.h"
#include "session/run_ahead.h"

#include <algorithm>
#include <memory>

namespace quillmere {
namespace {

// One frame with `keys` and the picture it would show with run-ahead (its own RunAhead, so the two
// machines' frames ahead never mix).
const u16* shown_after_frame(Machine& m, RunAhead& ahead, std::vector<s16>& sound, std::uint16_t keys, int run_ahead,
                             int& width) {
  m.set_keys(keys);
  m.run_frame();
  sound.clear();
  take_samples(m, sound);
  ShownPicture shown = ahead.run(m, run_ahead);
  // With no picture from run-ahead, the frame just emulated is the one shown.
  if (!shown.pixels) shown = machine_picture(m);
  width = shown.width;
  return shown.pixels;
}

}  // namespace

std::vector<LatencyCase> standin_latency_cases() {
  return {
      {"walk right", "30:8,32:0", 120, 0x10, 30},
      {"open the journal", "30:8,32:0", 120, 0x8, 2},
      {"Start on the title", "", 30, 0x8, 2},
  };
}

int frames_until_keys_show(Machine& with_machine, Machine& without_machine, const KeysForFrame& with,
                           const KeysForFrame& without, int run_ahead, int window) {
  RunAhead ahead_with, ahead_without;
  std::vector<s16> sound;
  for (int frame = 0; frame < window; ++frame) {
    int width_with = 0, width_without = 0;
    const u16* a = shown_after_frame(with_machine, ahead_with, sound, with(frame), run_ahead, width_with);
    const u16* b = shown_after_frame(without_machine, ahead_without, sound, without(frame), run_ahead, width_without);
    // The width of the first picture sizes the comparison for both, so the widths are tested
    // before any pixel is read: equal widths keep the second range within its picture.
    const std::size_t pixels = std::size_t(width_with) * screen_height;
    if (width_with != width_without || !std::equal(a, a + pixels, b)) return frame + 1;
  }
  return -1;
}

int frames_until_press_shows(const std::vector<u8>& rom, const LatencyCase& c, int run_ahead, int window) {
  auto machine = Machine::create(rom, {});
  InputScript lead_in(parse_input_script(c.lead_in));
  std::vector<s16> sound;
  // A press_frame of 120 runs frames 0 to 119 here; frame 120 is the first one compared.
  for (int frame = 0; frame < c.press_frame; ++frame) {
    machine->set_keys(lead_in.mask_for_frame(frame));
    machine->run_frame();
    sound.clear();
    take_samples(*machine, sound);
  }
  // The second machine starts from the first one's moment.
  auto without_press = Machine::create(rom, {});
  std::vector<u8> moment;
  machine->save_snapshot_into(moment);
  // A refused snapshot gives -1, the same result as a press that never shows.
  if (!without_press->load_snapshot(moment).ok) return -1;
  InputScript script_with = lead_in, script_without = lead_in;
  const KeysForFrame with = [&](int frame) {
    const int at = c.press_frame + frame;
    // The press is added to the script's own keys. With press_frame 120 and hold_frames 30 it
    // covers frames 120 to 149.
    return std::uint16_t(script_with.mask_for_frame(at) | (frame < c.hold_frames ? c.press_mask : 0));
  };
  const KeysForFrame without = [&](int frame) { return script_without.mask_for_frame(c.press_frame + frame); };
  return frames_until_keys_show(*machine, *without_press, with, without, run_ahead, window);
}

}  // namespace quillmere
