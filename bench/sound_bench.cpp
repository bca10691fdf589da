// Cost of the sound unit's time side: one emulated second (32,768 stereo frames) with every tone
// channel and both FIFOs playing, advanced in scheduler-sized steps and drained once a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/memory/io.h"
#include "core/sound/sound.h"
#include "core/units.h"

namespace quillmere {
namespace {

void BM_SoundOneSecond(benchmark::State& state) {
  auto m = Machine::create({}, {});
  io_write16(*m, 0x84, 0x80);
  io_write16(*m, 0x80, 0xFF77);
  io_write16(*m, 0x82, 0x330E);
  io_write16(*m, 0x62, 0xF0B7);
  io_write16(*m, 0x64, 0x8000 | 1500);
  io_write16(*m, 0x68, 0xA080);
  io_write16(*m, 0x6C, 0x8000 | 1700);
  io_write16(*m, 0x70, 0x80);
  io_write16(*m, 0x72, 0x2000);
  io_write16(*m, 0x74, 0x8000 | 1900);
  io_write16(*m, 0x78, 0xF000);
  io_write16(*m, 0x7C, 0x8000 | 0x21);
  std::vector<s16> out;
  out.reserve(2 * 1024);
  for (auto _ : state) {
    for (u32 frame = 0; frame < 60; ++frame) {
      for (u32 c = 0; c < 280896; c += 64) {
        sound_advance(*m, 64);
        if (c % 512 == 0) {
          fifo_tick(*m, 0);
          fifo_tick(*m, 1);
        }
      }
      out.clear();
      take_samples(*m, out);
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SoundOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere

BENCHMARK_MAIN();
