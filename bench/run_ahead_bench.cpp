// Run-ahead on the stand-in game: the frame latency of three presses with run-ahead 0, 1 and 2, the
// host time per shown frame with run-ahead 1 and 2 as ratios to run-ahead 0, and what the checkpoint
// (taken and restored once per shown frame) costs of it, all in one run.
//
//   run_ahead_bench [standin.gba] [frames, default 3000] [rounds, default 5]
#include "base/input_script.h"
#include "core/snapshot/checkpoint.h"
#include "core/sound/sound.h"
#include "session/frame_latency.h"
#include "session/run_ahead.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using namespace quillmere;

namespace {

constexpr const char* walking = "30:8,32:0,40:10,300:40,400:90,520:20,700:80,800:12,900:0";

// This thread's CPU time: on a machine shared with other work, wall time would count the waits for a
// core too.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Seconds per shown frame over `frames` frames of walking around, as the window runs them.
double seconds_per_frame(const std::vector<u8>& rom, int run_ahead, int frames) {
  auto machine = Machine::create(rom, {});
  InputScript script(parse_input_script(walking));
  RunAhead ahead;
  std::vector<s16> sound;
  const double start = cpu_seconds();
  for (int frame = 0; frame < frames; ++frame) {
    machine->set_keys(script.mask_for_frame(frame));
    machine->run_frame();
    sound.clear();
    take_samples(*machine, sound);
    ahead.run(*machine, run_ahead);
  }
  return (cpu_seconds() - start) / frames;
}

// The same walk with the checkpoint taken and restored by hand around `run_ahead` frames, timed
// apart from the frames: seconds per shown frame in the checkpoint and in all the frames emulated.
struct PairCost {
  double pair = 0;
  double frames = 0;
};

PairCost checkpoint_cost(const std::vector<u8>& rom, int run_ahead, int frames) {
  using clock = std::chrono::steady_clock;
  auto machine = Machine::create(rom, {});
  InputScript script(parse_input_script(walking));
  Checkpoint checkpoint;
  std::vector<s16> sound;
  clock::duration pair{}, emulated{};
  for (int frame = 0; frame < frames; ++frame) {
    const auto t0 = clock::now();
    machine->set_keys(script.mask_for_frame(frame));
    machine->run_frame();
    sound.clear();
    take_samples(*machine, sound);
    const auto t1 = clock::now();
    checkpoint.take(*machine);
    const auto t2 = clock::now();
    for (int i = 0; i < run_ahead; ++i) {
      run_frame_without_battery_writes(*machine);
      sound.clear();
      take_samples(*machine, sound);
    }
    const auto t3 = clock::now();
    checkpoint.restore(*machine);
    const auto t4 = clock::now();
    pair += (t2 - t1) + (t4 - t3);
    emulated += (t1 - t0) + (t3 - t2);
  }
  return {std::chrono::duration<double>(pair).count() / frames,
          std::chrono::duration<double>(emulated).count() / frames};
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : QUILLMERE_CART_DIR "/standin.gba";
  const int frames = argc > 2 ? std::atoi(argv[2]) : 3000;
  const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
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
  // Rounds take the settings in turn, so that a change in the machine's other load falls on all alike;
  // each figure is the best round's.
  double best[3] = {1e9, 1e9, 1e9};
  PairCost pair[2] = {{1e9, 1e9}, {1e9, 1e9}};
  for (int round = 0; round < rounds; ++round) {
    for (int n = 0; n < 3; ++n) best[n] = std::min(best[n], seconds_per_frame(rom, n, frames));
    for (int n = 1; n < 3; ++n) {
      const PairCost c = checkpoint_cost(rom, n, frames);
      if (c.pair + c.frames < pair[n - 1].pair + pair[n - 1].frames) pair[n - 1] = c;
    }
  }
  const double off = best[0], one = best[1], two = best[2];
  std::printf("host CPU time per shown frame over %d frames (best of %d rounds):\n", frames, rounds);
  std::printf("  off %.3f ms, 1 frame %.3f ms (%.2fx), 2 frames %.3f ms (%.2fx)\n", off * 1e3, one * 1e3, one / off,
              two * 1e3, two / off);
  std::printf("  against the frames alone: 1 frame %+.1f %%, 2 frames %+.1f %%\n", (one / (2 * off) - 1) * 100,
              (two / (3 * off) - 1) * 100);
  std::printf("the checkpoint per shown frame, timed apart (wall clock):\n");
  for (int n = 1; n < 3; ++n) {
    const PairCost& c = pair[n - 1];
    std::printf("  %d frame%s ahead: take and restore %.1f us, %.1f %% of the %d frames emulated (%.3f ms)\n", n,
                n == 1 ? "" : "s", c.pair * 1e6, c.pair / c.frames * 100, n + 1, c.frames * 1e3);
  }
  return 0;
}
