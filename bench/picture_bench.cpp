// Cost of drawing a busy mode-0 frame line by line: four text backgrounds, 128 sprites (some affine,
// some semi-transparent), window 0 and alpha blending, at the normal width and the widest margin; and
// a widescreen room frame whose side columns show three room layers read from the game's maps.
//
// Host instructions per frame, the same on a noisy machine: run
//   valgrind --tool=callgrind --toggle-collect='quillmere::draw_line*' ./build/bench/picture_bench
// with --benchmark_filter='BM_BusyFrame/0$' --benchmark_min_time=0.001, then divide callgrind_annotate's
// total by the frames drawn (draw_line calls / 160).
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/machine.h"
#include "core/memory/io.h"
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

// The game's room tables in work RAM and matching hardware maps: three 16-colour layers, each showing
// its slot of a 40 x 20 metatile room around its camera, so the side columns continue every room.
void build_room_scene(Machine& m) {
  constexpr u32 map_pointer = 0x02010000;
  constexpr u32 tile_pointer = 0x02000000;
  auto metatile = [](u32 slot, u32 mx, u32 my) { return (mx * 3 + my * 7 + slot * 11) % 400 + 1; };
  auto entry_of = [](u32 k, u32 q) { return ((k * 4 + q) % 500 + 1) | ((k % 16) << 12); };
  Lcg rng;
  for (u32 i = 0; i < palette_size; i += 2) set16(m.palette, i, rng.next() & 0x7FFF);
  for (u32 i = 0x8000; i < 0x8000 + 501 * 32; ++i) m.vram[i] = static_cast<u8>(rng.next());
  for (u32 k = 0; k <= 400; ++k) {
    for (u32 q = 0; q < 4; ++q) set16(m.ewram, (tile_pointer & 0x3FFFF) + 2 * (4 * k + q), entry_of(k, q));
  }
  set16(m.iwram, 0x46FC, 0x5F53);  // "S_MP"
  set16(m.iwram, 0x46FE, 0x504D);
  set16(m.iwram, 0x478C, map_pointer & 0xFFFF);
  set16(m.iwram, 0x478E, map_pointer >> 16);
  set16(m.iwram, 0x479C, tile_pointer & 0xFFFF);
  set16(m.iwram, 0x479E, tile_pointer >> 16);
  constexpr u32 u = 40;
  constexpr u32 v = 20;
  u32 dispcnt = 0;
  for (u32 slot = 0; slot < 3; ++slot) {
    const u32 cx = 200 + 3 * slot;
    const u32 cy = 40 + 2 * slot;
    set16(m.iwram, 0x471E + 2 * slot, u);  // stride, width, height, camera
    set16(m.iwram, 0x4736 + 2 * slot, u);
    set16(m.iwram, 0x473C + 2 * slot, v);
    set16(m.iwram, 0x4742 + 2 * slot, cx);
    set16(m.iwram, 0x4748 + 2 * slot, cy);
    for (u32 my = 0; my < v; ++my) {
      for (u32 mx = 0; mx < u; ++mx) {
        set16(m.ewram, (map_pointer & 0x3FFFF) + 2 * (slot * 2048 + my * u + mx), metatile(slot, mx, my));
      }
    }
    for (u32 ty = cy / 8; ty < cy / 8 + 21; ++ty) {
      for (u32 tx = cx / 8 - 2; tx < cx / 8 + 33; ++tx) {
        const u32 row = ty % 32 + ((tx % 64) >= 32 ? 32 : 0);
        const u32 entry = entry_of(metatile(slot, tx / 2, ty / 2), (ty % 2) * 2 + tx % 2);
        set16(m.vram, slot * 2 * 0x800 + 2 * (row * 32 + tx % 32), entry);
      }
    }
    io_set16(m, 0x08 + 2 * slot, (1u << 14) | ((slot * 2) << 8) | (2 << 2) | slot);
    io_set16(m, 0x10 + 4 * slot, cx);
    io_set16(m, 0x12 + 4 * slot, cy);
    dispcnt |= 0x100u << slot;
  }
  io_set16(m, reg::dispcnt, dispcnt);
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
  state.counters["ns_per_line"] = benchmark::Counter(static_cast<double>(state.iterations()) * screen_height,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BusyFrame)->Arg(0)->Arg(22)->Unit(benchmark::kMicrosecond);

void BM_RoomFrame(benchmark::State& state) {
  auto m = Machine::create({}, {});
  m->set_wide_margin(22);
  build_room_scene(*m);
  draw_frame(*m);
  if (!m->room_active) state.SkipWithError("the room was not recognised");
  for (auto _ : state) {
    draw_frame(*m);
    benchmark::DoNotOptimize(m->wide_frame[0]);
  }
}
BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere

BENCHMARK_MAIN();
