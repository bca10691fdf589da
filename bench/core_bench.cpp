// Interpreter speed on a CPU-bound loop (tests/cart/bench_loop.s): emulated instructions per second,
// one cpu_step at a time, the interpreter alone (cpu_cost counts whole frames, see bench/README.md).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/cpu/cpu.h"
#include "core/machine.h"

namespace {

using namespace quillmere;

// A missing, unreadable or empty file leaves the byte vector empty, so each of these comes back as
// null for run_loop to check.
std::unique_ptr<Machine> load_bench_cart(u32 arm) {
  const auto path = std::filesystem::path(QUILLMERE_CART_DIR) / "bench_loop.gba";
  std::ifstream in(path, std::ios::binary);
  std::vector<u8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return nullptr;
  auto m = Machine::create(std::move(bytes), {});
  m->cpu.r[9] = arm;  // the cartridge picks its loop from r9
  return m;
}

// The parameter arm is a selector from 0 to 3 for the cartridge's r9, not a yes/no flag. One
// machine serves the whole run, so each batch carries on from where the last one stopped.
void run_loop(benchmark::State& state, u32 arm) {
  auto m = load_bench_cart(arm);
  if (!m) {
    state.SkipWithError("bench_loop.gba not found");
    return;
  }
  // A long batch spreads the cost of the benchmark's own loop check thinly over the steps.
  constexpr int steps_per_iteration = 100000;
  u64 cycles = 0;
  for (auto _ : state) {
    for (int i = 0; i < steps_per_iteration; ++i) {
      cpu_step(*m);
      cycles += m->cpu.step_cycles;
    }
  }
  benchmark::DoNotOptimize(cycles);
  // Each cpu_step counts as one instruction: 50 iterations give 5,000,000.
  const double instructions = static_cast<double>(state.iterations()) * steps_per_iteration;
  state.SetItemsProcessed(static_cast<int64_t>(instructions));
  // kIsRate divides by the measured time, so 5,000,000 instructions in 0.1 s show as 50 million
  // per second.
  state.counters["instructions/s"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
  state.counters["emulated cycles/instr"] = static_cast<double>(cycles) / instructions;
}

void BM_ThumbLoopInRom(benchmark::State& state) { run_loop(state, 0); }
void BM_ArmLoopInIwram(benchmark::State& state) { run_loop(state, 1); }
void BM_ArmLoopInRom(benchmark::State& state) { run_loop(state, 2); }
void BM_ThumbLoopInIwram(benchmark::State& state) { run_loop(state, 3); }

BENCHMARK(BM_ThumbLoopInRom);
BENCHMARK(BM_ArmLoopInIwram);
BENCHMARK(BM_ArmLoopInRom);
BENCHMARK(BM_ThumbLoopInIwram);

}  // namespace

BENCHMARK_MAIN();
