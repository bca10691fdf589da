// The cost of one emulated frame: a game resting in VBlankIntrWait against one that never halts.
// The halted skip should make the first a small fraction of the second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"

namespace {

std::unique_ptr<quillmere::Machine> load_cart(const char* name) {
  std::ifstream in(std::filesystem::path(QUILLMERE_CART_DIR) / (std::string(name) + ".gba"), std::ios::binary);
  std::vector<quillmere::u8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return nullptr;
  return quillmere::Machine::create(std::move(bytes), {});
}

void run_frames(benchmark::State& state, const char* cart) {
  auto m = load_cart(cart);
  if (!m) {
    state.SkipWithError("test cartridge missing");
    return;
  }
  m->run_frame();  // past the start-up code
  for (auto _ : state) m->run_frame();
  benchmark::DoNotOptimize(m->frame_count);
}

void BM_IdleFrame(benchmark::State& state) { run_frames(state, "frames_idle"); }
void BM_BusyFrame(benchmark::State& state) { run_frames(state, "frames_busy"); }

BENCHMARK(BM_IdleFrame);
BENCHMARK(BM_BusyFrame);

}  // namespace

BENCHMARK_MAIN();
