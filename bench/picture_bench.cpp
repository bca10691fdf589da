// Cost of drawing a busy mode-0 frame line by line: four text backgrounds, 128 sprites (some affine,
// some semi-transparent), window 0 and alpha blending, at the normal width and the widest margin.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/io.h"
#include "core/machine.h"
#include "core/units.h"

namespace quillmere {
namespace {

// Small deterministic generator so every run draws the same scene.
struct Lcg {
  u32 state = 12345;
  u32 next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

void set16(u8* mem, u32 off, u32 v) {
  mem[off] = static_cast<u8>(v);
  mem[off + 1] = static_cast<u8>(v >> 8);
}

void build_busy_scene(Machine& m) {
  Lcg rng;
  for (u32 i = 0; i < palette_size; i += 2) set16(m.palette, i, rng.next() & 0x7FFF);
  // 16-colour tiles for the backgrounds (char base 0) and the sprites; about one pixel in eight is 0.
  for (u32 i = 0; i < 0x8000; ++i) {
    u8 b = static_cast<u8>(rng.next());
    if ((b & 0x0F) < 2) b &= 0xF0;
    m.vram[i] = b;
  }
  for (u32 i = 0x10000; i < vram_size; ++i) m.vram[i] = static_cast<u8>(rng.next() | 0x11);
  // Four 32x32 maps at screen blocks 28-31.
  for (u32 i = 0; i < 4 * 1024; ++i) set16(m.vram, 28 * 0x800 + 2 * i, rng.next() & 0xFDFF);
  io_set16(m, reg::dispcnt, 0x0000 | 0x0F00 | 0x1000 | 0x2000 | 0x40);
  for (u32 bg = 0; bg < 4; ++bg) {
    io_set16(m, 0x08 + 2 * bg, ((28 + bg) << 8) | (3 - bg));
    io_set16(m, 0x10 + 4 * bg, 13 * bg + 5);
    io_set16(m, 0x12 + 4 * bg, 7 * bg + 3);
  }
  for (u32 n = 0; n < 128; ++n) {
    const bool affine = n % 8 == 3;
    const u32 mode = n % 8 == 0 ? 1u : 0u;
    const u32 a0 = ((n * 23) % 160) | (affine ? 0x100u : 0u) | (mode << 10);
    const u32 a1 = ((n * 37) % 240) | (1u << 14) | (affine ? ((n % 32) << 9) : 0u);
    const u32 a2 = (n * 4) | ((n % 4) << 10) | ((n % 16) << 12);
    set16(m.oam, n * 8, a0);
    set16(m.oam, n * 8 + 2, a1);
    set16(m.oam, n * 8 + 4, a2);
  }
  for (u32 g = 0; g < 32; ++g) {  // rotation by a small angle, slightly scaled
    set16(m.oam, g * 32 + 6, 0x00F0);
    set16(m.oam, g * 32 + 14, 0x0030);
    set16(m.oam, g * 32 + 22, static_cast<u32>(-0x30) & 0xFFFF);
    set16(m.oam, g * 32 + 30, 0x00F0);
  }
  io_set16(m, 0x40, (40 << 8) | 200);  // WIN0H
  io_set16(m, 0x44, (20 << 8) | 140);  // WIN0V
  io_set16(m, 0x48, 0x003F);           // inside: everything
  io_set16(m, 0x4A, 0x0013);           // outside: BG0, BG1, sprites, no effect
  io_set16(m, 0x50, 0x0051 | 0x2E00);  // alpha: BG0 + sprites over BG1-3 + backdrop
  io_set16(m, 0x52, 0x060A);
}

void draw_frame(Machine& m) {
  for (u32 y = 0; y < screen_height; ++y) draw_line(m, y);
}

void BM_BusyFrame(benchmark::State& state) {
  auto m = Machine::create({}, {});
  m->set_wide_margin(static_cast<int>(state.range(0)));
  build_busy_scene(*m);
  for (auto _ : state) {
    draw_frame(*m);
    benchmark::DoNotOptimize(m->frame_buffer[0]);
  }
  state.counters["ns_per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * screen_height,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BusyFrame)->Arg(0)->Arg(22)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere

BENCHMARK_MAIN();
