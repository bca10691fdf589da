// Host instructions per emulated instruction, for counting with callgrind (see bench/README.md).
// Runs whole frames of a cartridge through Machine::run_frame, everything included (bus, decoding,
// timers, sound and line timing), inside measured_frames(); then replays the same frames one step at
// a time on a second machine to count the emulated instructions and to check that both machines
// ended in the same state.
//
//   cpu_cost <cartridge.gba> [frames (default 10)] [r9 at start (default 0)]
//
// bench_loop.gba reads r9: 0 Thumb in ROM, 1 ARM in IWRAM, 2 ARM in ROM, 3 Thumb in IWRAM.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/frame_loop.h"
#include "core/machine.h"

namespace {

using namespace quillmere;

std::unique_ptr<Machine> load(const char* path, u32 r9) {
  std::ifstream in(path, std::ios::binary);
  std::vector<u8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return nullptr;
  auto m = Machine::create(std::move(bytes), {});
  m->cpu.r[9] = r9;
  return m;
}

// The only function callgrind counts (--toggle-collect=*measured_frames*).
[[gnu::noinline]] void measured_frames(Machine& m, int frames) {
  for (int i = 0; i < frames; ++i) m.run_frame();
}

bool same_state(const Machine& a, const Machine& b) {
  return std::memcmp(&a.cpu, &b.cpu, sizeof a.cpu) == 0 && std::memcmp(a.io, b.io, sizeof a.io) == 0 &&
         std::memcmp(a.ewram, b.ewram, sizeof a.ewram) == 0 && std::memcmp(a.iwram, b.iwram, sizeof a.iwram) == 0 &&
         a.line_cycle == b.line_cycle && a.vcount == b.vcount && a.halted == b.halted &&
         std::memcmp(&a.sound, &b.sound, sizeof a.sound) == 0 && a.sample_count == b.sample_count &&
         std::memcmp(a.sample_buffer, b.sample_buffer, sizeof a.sample_buffer) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: cpu_cost <cartridge.gba> [frames] [r9]\n");
    return 2;
  }
  const int frames = argc > 2 ? std::atoi(argv[2]) : 10;
  const u32 r9 = argc > 3 ? static_cast<u32>(std::atoi(argv[3])) : 0;
  auto fast = load(argv[1], r9);
  auto reference = load(argv[1], r9);
  if (!fast || !reference) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // The first frame runs the start-up code; both machines pass it the same way.
  fast->run_frame();
  run_frame_stepwise(*reference);
  measured_frames(*fast, frames);
  u64 instructions = 0;
  for (int i = 0; i < frames; ++i) instructions += run_frame_stepwise(*reference);
  const bool same = same_state(*fast, *reference);
  std::printf("frames %d, emulated instructions %llu (%.0f per frame), same state as the stepwise loop: %s\n", frames,
              static_cast<unsigned long long>(instructions), static_cast<double>(instructions) / frames,
              same ? "yes" : "NO");
  return same ? 0 : 1;
}
