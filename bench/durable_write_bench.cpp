// What the durable write and the data folder's lock cost. A battery write (8 KiB, the supported
// game's EEPROM) as the program makes it now (a unique temporary file, fsync, rename, the folder
// fsynced) beside the form it replaced (one fixed ".tmp" name through stdio, fsync, rename, the
// folder not flushed); and the start-up's claim of the data folder (the lock, and the scan for
// temporary files a killed writer left) on a folder with ten full state slots.
// Wall-clock time, median of repeated runs; the files go to the system's temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "platform/folder_lock.h"
#include "storage/data_folder.h"

namespace {

using namespace quillmere;

std::filesystem::path bench_folder(const char* name) {
  const auto folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

const std::vector<std::uint8_t> battery_image(8192, 0x5A);

// The write as it was before: fixed temporary name, stdio, fsync of the file only.
bool earlier_write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
                       ::fsync(::fileno(file)) == 0;
  if (std::fclose(file) != 0 || !written) return false;
  std::error_code error;
  std::filesystem::rename(temp, path, error);
  return !error;
}

// Times `write` putting the battery image in place, again and again, in a folder of its own.
void time_battery_writes(benchmark::State& state,
                         bool (*write)(const std::filesystem::path&, std::span<const std::uint8_t>)) {
  const auto folder = bench_folder("quillmere-durable-bench");
  const auto path = folder / "game.sav";
  for (auto _ : state)
    if (!write(path, battery_image)) state.SkipWithError("write failed");
  std::filesystem::remove_all(folder);
}

void BM_BatteryWrite_Durable(benchmark::State& state) { time_battery_writes(state, write_file_atomic); }

void BM_BatteryWrite_Earlier(benchmark::State& state) { time_battery_writes(state, earlier_write); }

// A data folder as a player's looks: settings, a battery save, backups, ten slots with companions.
std::filesystem::path player_folder() {
  const auto folder = bench_folder("quillmere-claim-bench");
  std::filesystem::create_directories(folder / "saves" / "backups");
  const auto slots = folder / "states" / "0000000000000000000000000000000000000000";
  std::filesystem::create_directories(slots);
  std::ofstream(folder / "settings.ini") << "# Quillmere settings\r\n";
  std::ofstream(folder / "saves" / "game.sav") << std::string(8192, 'x');
  for (int i = 0; i < 10; ++i) std::ofstream(folder / "saves" / "backups" / ("game-" + std::to_string(i) + ".sav"));
  for (int slot = 1; slot <= 10; ++slot)
    for (const char* extension : {".qmst", ".png", ".bak"})
      std::ofstream(slots / ("slot-" + std::to_string(slot) + extension)) << "state";
  return folder;
}

void BM_ClaimDataFolder(benchmark::State& state) {
  const auto folder = player_folder();
  for (auto _ : state) {
    platform::FolderLock lock = claim_data_folder(folder, std::chrono::milliseconds(0));
    if (!lock.held()) state.SkipWithError("not held");
    benchmark::DoNotOptimize(lock);
  }
  std::filesystem::remove_all(folder);
}

void BM_FolderLockAlone(benchmark::State& state) {
  const auto folder = player_folder();
  for (auto _ : state) {
    platform::FolderLock lock = platform::FolderLock::acquire(folder, std::chrono::milliseconds(0));
    if (!lock.held()) state.SkipWithError("not held");
    benchmark::DoNotOptimize(lock);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_BatteryWrite_Earlier)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatteryWrite_Durable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FolderLockAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ClaimDataFolder)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
