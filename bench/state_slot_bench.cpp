// A quick save (snapshot, thumbnail PNG, compression, atomic writes) and a quick load (read, inflate,
// battery backup check, restore) of a state slot, on the stand-in game in the middle of play. Both run
// on the main thread when a hotkey is pressed, so both should stay well under a frame (goal 10 ms).
// The "hotkey" cases add what App does around them: the slot check, the notice's picture, and the
// slot list read again (ten full slots) that the next notice or the launcher asks for.
// Wall-clock milliseconds, median of repeated runs; the files go to the system's temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/input_script.h"
#include "core/machine.h"
#include "session/slot_rules.h"
#include "storage/state_slots.h"

namespace {

using namespace quillmere;

const std::string sha = "0000000000000000000000000000000000000000";

std::unique_ptr<Machine> playing_standin(const std::filesystem::path& battery) {
  std::ifstream in(std::filesystem::path(QUILLMERE_CART_DIR) / "standin.gba", std::ios::binary);
  std::vector<u8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return nullptr;
  auto m = Machine::create(std::move(bytes), battery);
  InputScript script(parse_input_script("30:8,32:0,40:10,100:0,110:4,112:0,130:10"));
  for (int frame = 0; frame < 200; ++frame) {
    m->set_keys(script.mask_for_frame(frame));
    m->run_frame();
  }
  m->flush_save();
  return m;
}

std::filesystem::path bench_folder() {
  const auto folder = std::filesystem::temp_directory_path() / "quillmere-state-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The stand-in game in the middle of play and its slots, in a fresh folder.
struct SlotBench {
  std::filesystem::path folder = bench_folder();
  std::unique_ptr<Machine> m = playing_standin(folder / "game.sav");
  StateSlots slots{folder / "states", sha, folder / "game.sav"};
};

void BM_QuickSave(benchmark::State& state) {
  SlotBench bench;
  if (!bench.m) return state.SkipWithError("stand-in cartridge missing");
  auto& [folder, m, slots] = bench;
  std::string message;
  for (auto _ : state) {
    if (!slots.save_slot(1, *m, &message)) state.SkipWithError(message.c_str());
  }
}

void BM_QuickLoad(benchmark::State& state) {
  SlotBench bench;
  if (!bench.m) return state.SkipWithError("stand-in cartridge missing");
  auto& [folder, m, slots] = bench;
  std::string message;
  if (!slots.save_slot(1, *m, &message)) return state.SkipWithError(message.c_str());
  for (auto _ : state) {
    if (!slots.load_slot(1, *m, &message)) state.SkipWithError(message.c_str());
  }
}

// Every slot holds a state, so the slot list parses ten files.
void fill_slots(StateSlots& slots, const Machine& m) {
  std::string message;
  for (int slot = 1; slot <= state_slot_count; ++slot) slots.save_slot(slot, m, &message);
}

void BM_HotkeyQuickSave(benchmark::State& state) {
  SlotBench bench;
  if (!bench.m) return state.SkipWithError("stand-in cartridge missing");
  auto& [folder, m, slots] = bench;
  fill_slots(slots, *m);
  std::string message;
  for (auto _ : state) {
    const bool had_file = slots.slot_has_file(1);
    if (!slots.save_slot(1, *m, &message)) state.SkipWithError(message.c_str());
    auto picture = thumbnail_rgba(std::span<const std::uint16_t>(m->frame_buffer, thumbnail_pixels));
    benchmark::DoNotOptimize(had_file);
    benchmark::DoNotOptimize(picture.data());
    benchmark::DoNotOptimize(slots.slot_info(1).saved_at);  // the list read again
  }
}

void BM_HotkeyQuickLoad(benchmark::State& state) {
  SlotBench bench;
  if (!bench.m) return state.SkipWithError("stand-in cartridge missing");
  auto& [folder, m, slots] = bench;
  fill_slots(slots, *m);
  std::string message;
  for (auto _ : state) {
    const SlotInfo& info = slots.slot_info(1);
    const std::vector<std::uint16_t> thumbnail = info.thumbnail;
    if (!slots.load_slot(1, *m, &message)) state.SkipWithError(message.c_str());
    auto picture = thumbnail_rgba(thumbnail);
    benchmark::DoNotOptimize(picture.data());
  }
}

BENCHMARK(BM_QuickSave)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuickLoad)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_HotkeyQuickSave)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_HotkeyQuickLoad)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
