// Rewind on the stand-in game: one capture (snapshot plus delta against the newest one) every second
// frame, one restore per frame while rewinding, and what ten seconds of history hold in memory.
// Two workloads: the hero walking right through the meadow (the picture scrolls, so the frame buffer
// inside the snapshot changes much) and the title screen playing its music.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/rewind_buffer.h"
#include "base/input_script.h"
#include "core/machine.h"

namespace {

using quillmere::Machine;

struct Game {
  std::unique_ptr<Machine> machine;
  quillmere::InputScript script;
  int frame = 0;
  void step() {
    machine->set_keys(script.mask_for_frame(frame++));
    machine->run_frame();
  }
};

// Walking: Start at frame 30, then Right held (and B to run) past the opening frames; title: idle.
Game start(bool walking) {
  std::ifstream in(QUILLMERE_CART_DIR "/standin.gba", std::ios::binary);
  std::vector<quillmere::u8> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Game g{rom.empty() ? nullptr : Machine::create(std::move(rom), {}),
         quillmere::InputScript(quillmere::parse_input_script(walking ? "30:8,32:0,40:10,2000:20,4000:80" : ""))};
  if (g.machine)
    while (g.frame < 120) g.step();
  return g;
}

// Per captured frame: the snapshot and its delta; the emulated frames between are not timed.
void BM_RewindCapture(benchmark::State& state) {
  Game g = start(state.range(0) != 0);
  if (!g.machine) return state.SkipWithError("stand-in cartridge missing");
  quillmere::RewindBuffer buffer;
  buffer.follow(g.machine.get());
  buffer.capture(*g.machine);
  std::size_t deltas = 0, delta_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g.step();
    g.step();
    const std::size_t before = buffer.delta_bytes();
    const std::size_t entries = buffer.entry_count();
    state.ResumeTiming();
    buffer.capture(*g.machine);  // the odd call: counts only
    buffer.capture(*g.machine);  // the even call: snapshot and delta
    state.PauseTiming();
    if (buffer.entry_count() > entries) {
      ++deltas;
      delta_bytes += buffer.delta_bytes() - before;
    }
    state.ResumeTiming();
  }
  state.counters["bytes_per_delta"] = deltas ? static_cast<double>(delta_bytes) / deltas : 0;
}

void BM_RewindRestoreStep(benchmark::State& state) {
  Game g = start(state.range(0) != 0);
  if (!g.machine) return state.SkipWithError("stand-in cartridge missing");
  quillmere::RewindBuffer buffer;
  buffer.follow(g.machine.get());
  for (auto _ : state) {
    state.PauseTiming();
    if (!buffer.has_history()) {
      for (int i = 0; i < 600; ++i) {
        g.step();
        buffer.capture(*g.machine);
      }
    }
    state.ResumeTiming();
    const auto snapshot = buffer.step_back();
    if (!snapshot.empty()) benchmark::DoNotOptimize(g.machine->load_snapshot(snapshot).ok);
  }
}

// Ten seconds of play (600 frames, 300 captures): the memory the history holds afterwards.
void BM_RewindTenSecondsMemory(benchmark::State& state) {
  for (auto _ : state) {
    Game g = start(state.range(0) != 0);
    if (!g.machine) return state.SkipWithError("stand-in cartridge missing");
    quillmere::RewindBuffer buffer;
    buffer.follow(g.machine.get());
    for (int i = 0; i < 600; ++i) {
      g.step();
      buffer.capture(*g.machine);
    }
    state.counters["entries"] = static_cast<double>(buffer.entry_count());
    state.counters["MiB_held"] = static_cast<double>(buffer.memory_bytes()) / (1 << 20);
  }
}

BENCHMARK(BM_RewindCapture)->ArgName("walking")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(BM_RewindRestoreStep)->ArgName("walking")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_RewindTenSecondsMemory)->ArgName("walking")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
