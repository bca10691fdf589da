// Run-ahead on the stand-in game: the frame latency of three presses with run-ahead 0, 1 and 2, and
// the host time per shown frame with run-ahead 1 and 2 as ratios to run-ahead 0, all in one run.
//
//   run_ahead_bench [standin.gba] [frames, default 3000]
#include "session/frame_latency.h"
#include "session/run_ahead.h"
#include "base/input_script.h"
#include "core/sound/sound.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using namespace quillmere;

namespace {

// Seconds per shown frame over `frames` frames of walking around, best of three.
double seconds_per_frame(const std::vector<u8>& rom, int run_ahead, int frames) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    auto machine = Machine::create(rom, {});
    InputScript script(parse_input_script("30:8,32:0,40:10,300:40,400:90,520:20,700:80,800:12,900:0"));
    RunAhead ahead;
    std::vector<s16> sound;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
      machine->set_keys(script.mask_for_frame(frame));
      machine->run_frame();
      sound.clear();
      take_samples(*machine, sound);
      ahead.run(*machine, run_ahead);
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : QUILLMERE_CART_DIR "/standin.gba";
  const int frames = argc > 2 ? std::atoi(argv[2]) : 3000;
  std::ifstream in(path, std::ios::binary);
  const std::vector<u8> rom((std::istreambuf_iterator<char>(in)), {});
  if (rom.empty()) {
    std::fprintf(stderr, "run_ahead_bench: cannot read %s\n", path);
    return 1;
  }
  std::printf("shown frames from the press to the first picture that shows it (1: the press frame's own)\n");
  std::printf("  %-22s %6s %6s %6s\n", "case", "off", "1", "2");
  for (const LatencyCase& c : standin_latency_cases()) {
    std::printf("  %-22s %6d %6d %6d\n", c.name, frames_until_press_shows(rom, c, 0),
                frames_until_press_shows(rom, c, 1), frames_until_press_shows(rom, c, 2));
  }
  const double off = seconds_per_frame(rom, 0, frames);
  const double one = seconds_per_frame(rom, 1, frames);
  const double two = seconds_per_frame(rom, 2, frames);
  std::printf("host time per shown frame over %d frames (best of three):\n", frames);
  std::printf("  off %.3f ms, 1 frame %.3f ms (%.2fx), 2 frames %.3f ms (%.2fx)\n", off * 1e3, one * 1e3, one / off,
              two * 1e3, two / off);
  std::printf("  snapshot pair's share: 1 frame %+.1f %%, 2 frames %+.1f %% over the frames emulated\n",
              (one / (2 * off) - 1) * 100, (two / (3 * off) - 1) * 100);
  return 0;
}
