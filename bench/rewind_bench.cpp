// Rewind on the stand-in game: one capture (snapshot plus delta against the newest one) every second
// frame, one restore per frame while rewinding, and what ten seconds of history hold in memory.
// Two workloads: the hero walking to and fro through the meadow (the picture scrolls, so the frame buffer
// inside the snapshot changes much) and the title screen playing its music.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/input_script.h"
#include "core/machine.h"
#include "session/rewind_buffer.h"
#include "session/rewind_picture.h"

namespace {

using quillmere::Machine;

// Times one stretch per iteration on the wall clock and keeps them all, so that a run on a busy machine
// also reports the median and the fastest iteration (the mean takes every preemption in).
class StretchTimer {
 public:
  void start() { start_ = std::chrono::steady_clock::now(); }
  void stop(benchmark::State& state) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    state.SetIterationTime(seconds);
    times_.push_back(seconds * 1e6);
  }
  void report(benchmark::State& state) {
    if (times_.empty()) return;
    std::sort(times_.begin(), times_.end());
    state.counters["median_us"] = times_[times_.size() / 2];
    state.counters["fastest_us"] = times_.front();
  }

 private:
  std::chrono::steady_clock::time_point start_;
  std::vector<double> times_;
};

struct Game {
  std::unique_ptr<Machine> machine;
  quillmere::InputScript script;
  int frame = 0;
  void step() {
    machine->set_keys(script.mask_for_frame(frame++));
    machine->run_frame();
  }
};

// Walking: Start at frame 30, then Right and Left held in turns of 400 frames, so the hero walks
// (and the picture scrolls) all the time; after about 520 frames of Right alone it would stand at the
// meadow's edge. Title: idle.
Game start(bool walking) {
  std::ifstream in(QUILLMERE_CART_DIR "/standin.gba", std::ios::binary);
  std::vector<quillmere::u8> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Game g{rom.empty() ? nullptr : Machine::create(std::move(rom), {}),
         quillmere::InputScript(
             quillmere::parse_input_script(walking ? "30:8,32:0,40:10,500:20,900:10,1300:20,1700:10,2100:20" : ""))};
  if (g.machine)
    while (g.frame < 120) g.step();
  return g;
}

// The memory a history of each length holds once it is full, for four games: the stand-in walking
// (the picture scrolls all the time), the mode-7 cartridge (an affine floor rewritten every line, so
// the whole picture changes every frame), and two public test ROMs (a still picture, and one that
// draws as it runs). MiB_held is memory_bytes() with the bound of that length; MiB_unbounded what the
// same entries would hold without one (the mean delta times the length's entries); seconds_held how
// far back the history reaches.
void BM_RewindMemory(benchmark::State& state) {
  const int seconds = int(state.range(0));
  static const char* const roms[] = {QUILLMERE_CART_DIR "/standin.gba", QUILLMERE_CART_DIR "/frames_mode7.gba",
                                     QUILLMERE_TESTROMS_DIR "/gba-tests/ppu/stripes.gba",
                                     QUILLMERE_TESTROMS_DIR "/gba-tests/nes/nes.gba"};
  const int workload = int(state.range(1));
  for (auto _ : state) {
    std::ifstream in(roms[workload], std::ios::binary);
    std::vector<quillmere::u8> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (rom.empty()) return state.SkipWithError("ROM missing");
    Game g{Machine::create(std::move(rom), {}),
           quillmere::InputScript(quillmere::parse_input_script(
               workload == 0 ? "30:8,32:0,40:10,500:20,900:10,1300:20,1700:10,2100:20,2500:10,2900:20,3300:10,"
                               "3700:20,4100:10,4500:20,4900:10,5300:20,5700:10,6100:20,6500:10,6900:20,7300:10"
                             : ""))};
    while (g.frame < 120) g.step();
    quillmere::RewindBuffer buffer;
    buffer.set_length(seconds);
    buffer.follow(1);
    // The length and five seconds more, so the history is full and drops its oldest entries.
    const int frames = (seconds + 5) * 60;
    for (int i = 0; i < frames; ++i) {
      g.step();
      buffer.capture(*g.machine);
    }
    const double mean_delta = double(buffer.delta_bytes()) / double(std::max<std::size_t>(buffer.entry_count(), 1));
    state.counters["MiB_held"] = static_cast<double>(buffer.memory_bytes()) / (1 << 20);
    state.counters["MiB_unbounded"] = (static_cast<double>(buffer.memory_bytes() - buffer.delta_bytes()) +
                                       mean_delta * double(buffer.entry_limit())) /
                                      (1 << 20);
    state.counters["seconds_held"] = double(buffer.entry_count()) * 2.0 / 59.7275;
  }
}

// Per captured frame: the snapshot and its delta. Only the two capture calls are timed, on the wall
// clock (manual time): pausing the timer reads the process CPU clock, a system call that here costs
// about 5 us and touches the measured stretch, so the emulated frames between are simply left out.
// The CPU column therefore includes the emulated frames; read the Time column.
void BM_RewindCapture(benchmark::State& state) {
  Game g = start(state.range(0) != 0);
  if (!g.machine) return state.SkipWithError("stand-in cartridge missing");
  quillmere::RewindBuffer buffer;
  buffer.follow(1);
  // Ten seconds of play first: in a game the history is full, and each capture also drops the oldest
  // entry.
  for (int i = 0; i < 600; ++i) {
    g.step();
    buffer.capture(*g.machine);
  }
  StretchTimer timer;
  for (auto _ : state) {
    g.step();
    g.step();
    timer.start();
    buffer.capture(*g.machine);  // the odd call: counts only
    buffer.capture(*g.machine);  // the even call: snapshot and delta
    timer.stop(state);
  }
  // The history now holds the newest 300 deltas, all taken while timing.
  state.counters["bytes_per_delta"] = static_cast<double>(buffer.delta_bytes()) / buffer.entry_count();
  timer.report(state);
}

// One step back and the machine restored from it, timed like the capture.
void BM_RewindRestoreStep(benchmark::State& state) {
  Game g = start(state.range(0) != 0);
  if (!g.machine) return state.SkipWithError("stand-in cartridge missing");
  quillmere::RewindBuffer buffer;
  buffer.follow(1);
  StretchTimer timer;
  for (auto _ : state) {
    if (!buffer.has_history()) {
      for (int i = 0; i < 600; ++i) {
        g.step();
        buffer.capture(*g.machine);
      }
    }
    timer.start();
    const auto snapshot = buffer.step_back();
    if (!snapshot.empty()) benchmark::DoNotOptimize(g.machine->load_snapshot(snapshot).ok);
    timer.stop(state);
  }
  timer.report(state);
}

// Ten seconds of play (600 frames, 300 captures): the memory the history holds afterwards.
void BM_RewindTenSecondsMemory(benchmark::State& state) {
  for (auto _ : state) {
    Game g = start(state.range(0) != 0);
    if (!g.machine) return state.SkipWithError("stand-in cartridge missing");
    quillmere::RewindBuffer buffer;
    buffer.follow(1);
    for (int i = 0; i < 600; ++i) {
      g.step();
      buffer.capture(*g.machine);
    }
    state.counters["entries"] = static_cast<double>(buffer.entry_count());
    state.counters["MiB_held"] = static_cast<double>(buffer.memory_bytes()) / (1 << 20);
  }
}

// The picture part of a capture alone: choosing the rows' shifts and predicting the older picture, for a
// picture moved diagonally (move:1) and for an unrelated one (move:0, as after a change of scene, where
// no shift fits and the search runs once in full). Patterned pixels, so that only the true move fits.
void BM_RewindPictureShifts(benchmark::State& state) {
  const bool moved = state.range(0) != 0;
  auto picture = [](int ox, int oy, unsigned seed) {
    std::vector<quillmere::u8> bytes(quillmere::picture_bytes);
    for (int y = 0; y < 160; ++y) {
      for (int x = 0; x < 240; ++x) {
        const unsigned v = (unsigned(x + ox + 64) * 0x9E3779B1u ^ unsigned(y + oy + 64) * 0x85EBCA77u ^ seed) >> 13;
        bytes[std::size_t(2 * (y * 240 + x))] = static_cast<quillmere::u8>(v);
        bytes[std::size_t(2 * (y * 240 + x) + 1)] = static_cast<quillmere::u8>(v >> 8);
      }
    }
    return bytes;
  };
  const std::vector<quillmere::u8> older = picture(0, 0, 0);
  const std::vector<quillmere::u8> newer = moved ? picture(3, -2, 0) : picture(0, 0, 12345);
  std::vector<quillmere::u8> predicted(quillmere::picture_bytes);
  quillmere::PictureShifts shifts;
  for (auto _ : state) {
    quillmere::RowShift recent;
    quillmere::find_picture_shifts(older, newer, shifts, recent);
    quillmere::predict_picture(newer, shifts, predicted);
    benchmark::DoNotOptimize(predicted.data());
  }
}

BENCHMARK(BM_RewindCapture)
    ->ArgName("walking")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);
BENCHMARK(BM_RewindRestoreStep)
    ->ArgName("walking")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);
BENCHMARK(BM_RewindPictureShifts)->ArgName("move")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RewindTenSecondsMemory)->ArgName("walking")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RewindMemory)
    ->ArgNames({"seconds", "game"})
    ->ArgsProduct({{10, 30, 60, 120}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
