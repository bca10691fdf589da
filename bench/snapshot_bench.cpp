// Saving and loading a machine snapshot, in wall-clock microseconds. Rewind saves every second
// frame and the state slots and undo load, so both must stay far below a frame's 16.7 ms.
// Reported as the median of repeated runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"

namespace {

// A DMA-fed sound stream that is playing: every unit has live state to carry.
std::unique_ptr<quillmere::Machine> playing_machine() {
  std::ifstream in(std::filesystem::path(QUILLMERE_CART_DIR) / "sound_stream.gba", std::ios::binary);
  std::vector<quillmere::u8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return nullptr;
  auto m = quillmere::Machine::create(std::move(bytes), {});
  for (int i = 0; i < 20; ++i) m->run_frame();
  return m;
}

void BM_SnapshotSave(benchmark::State& state) {
  auto m = playing_machine();
  if (!m) {
    state.SkipWithError("test cartridge missing");
    return;
  }
  for (auto _ : state) {
    std::vector<quillmere::u8> blob = m->save_snapshot();
    benchmark::DoNotOptimize(blob.data());
  }
}

void BM_SnapshotLoad(benchmark::State& state) {
  auto m = playing_machine();
  if (!m) {
    state.SkipWithError("test cartridge missing");
    return;
  }
  const std::vector<quillmere::u8> blob = m->save_snapshot();
  m->run_frame();
  for (auto _ : state) {
    const quillmere::SnapshotLoad result = m->load_snapshot(blob);
    if (!result.ok) state.SkipWithError(result.message.c_str());
    benchmark::DoNotOptimize(m->cpu.exec_pc);
  }
}

BENCHMARK(BM_SnapshotSave)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_SnapshotLoad)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
