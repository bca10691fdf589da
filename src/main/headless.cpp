#include "main/headless.h"

#include "base/file_io.h"
#include "base/media_files.h"
#include "base/sha1.h"
#include "build_config.h"
#include "core/machine_view.h"
#include "platform/platform.h"
#include "platform/report_error.h"
#include "rom/bios_choice.h"
#include "rom/rom_header.h"
#include "rom/rom_image.h"
#include "rom/rom_search.h"
#include "session/game_session.h"
#include "storage/config.h"
#include "storage/settings_registry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace quillmere {
namespace {

const char* verdict_text(const RomImage& image) {
  if (!image.accepted) return "UNKNOWN DUMP";
  return image.unpinned ? "header match, fingerprint not pinned" : "verified";
}

// The ROM to run: the one named, else the first found near the program, else the launcher's choice.
std::filesystem::path choose_rom_path(const Options& options, const Config& config) {
  if (!options.rom_path.empty()) return options.rom_path;
  std::filesystem::path base = platform::executable_dir();
  if (base.empty()) base = ".";
  const RomSearchResult found = find_rom(base);
  if (!found.path.empty()) return found.path;
  return read_setting(config, settings::rom_path);
}

// Headless runs print and stop; nothing is shown.
class HeadlessHost final : public SessionHost {
 public:
  void notify(const SessionNotice&) override {}
  void report(const std::string& title, const std::string& detail) override {
    std::fprintf(stderr, "quillmere: %s: %s\n", title.c_str(), detail.c_str());
  }
  void rumble(std::uint16_t, std::uint16_t, std::uint32_t) override {}
  void game_moved() override {}
  void show_game() override {}
};

// The session's rules for a run without a window: --bios alone names a BIOS (a refused one stops the
// run), the game starts in the cartridge, and nothing but the input script acts on the frames.
SessionSetup headless_setup(const Options& options) {
  SessionSetup setup;
  setup.bios_option = options.bios_path;
  setup.use_bios_setting = false;
  setup.boot_bios = false;
  setup.verbose = options.verbose;
  setup.play_features = false;
  setup.input_script = options.input_script;
  return setup;
}

}  // namespace

int run_headless(const Options& options) {
  const DataFolder folder = choose_data_folder(options.pref_dir, system_folder_sources());
  // A smoke test or a benchmark beside a playing window still runs; it only leaves the battery
  // file to the window.
  const platform::FolderLock lock = claim_data_folder(folder.data_dir, std::chrono::milliseconds(0), Tidy::nothing);
  const bool battery_writable = lock.state() != platform::LockState::held_elsewhere;
  if (!battery_writable)
    std::fprintf(stderr, "quillmere: another copy of Quillmere is using %s; this run does not write the battery save\n",
                 folder.data_dir.string().c_str());
  Config config(folder);

  const std::filesystem::path rom_path = choose_rom_path(options, config);
  if (rom_path.empty()) {
    report_error("No ROM found. Pass the path to your own " + std::string(supported_game_name) +
                     " dump, or put the .gba file in a 'rom' folder next to the game.",
                 false);
    return 1;
  }

  RomLoadResult loaded = load_rom(rom_path);
  if (!loaded.ok) {
    report_error("Could not load " + rom_path.string() + ": " + loaded.error, false);
    return 1;
  }
  RomImage& image = loaded.image;
  std::printf("ROM: %s [%s] rev %u\nSHA-1: %s (%s)\n", image.title.c_str(), image.game_code.c_str(),
              unsigned(image.version), image.sha1.c_str(), verdict_text(image));
  if (!image.repairs.empty()) std::printf("Cleaned up the dump: %s.\n", image.repairs.c_str());
  if (!image.accepted) {
    // Without a pinned fingerprint the dump is recognised by its header and size, so those are shown.
    const std::string expected =
        std::string(build::pinned_sha1).empty()
            ? "\nExpected [" + std::string(supported_game_code) + "] rev " + std::to_string(supported_version) + ", " +
                  std::to_string(supported_rom_size) + " bytes\nGot [" + image.game_code + "] rev " +
                  std::to_string(image.version) + ", " + std::to_string(image.bytes.size()) + " bytes"
            : "\nExpected SHA-1 " + std::string(build::pinned_sha1) + "\nGot " + image.raw_sha1;
    report_error("This ROM is not the expected dump of " + std::string(supported_release_name) + "." + expected, false);
    return 1;
  }

  std::error_code ignored;
  const std::filesystem::path absolute_rom = std::filesystem::absolute(rom_path, ignored);
  HeadlessHost host;
  SessionSetup setup = headless_setup(options);
  setup.read_only_battery = !battery_writable;
  GameSession session(config, setup, host);
  session.choose_rom(std::move(image), absolute_rom);
  if (!session.start()) {
    // A file that could not be read says why; one with the wrong contents shows its fingerprint.
    const FileRead read = read_regular_file(options.bios_path, default_read_limit);
    if (!read.ok()) {
      report_error("BIOS " + options.bios_path.string() + " could not be read (" + read.reason + ")", false);
    } else {
      report_error(
          "BIOS " + options.bios_path.string() + " is not the expected GBA BIOS (SHA-1 " + sha1_hex(read.bytes) + ")",
          false);
    }
    return 1;
  }
  std::printf(session.real_bios() ? "BIOS: real BIOS dump (verified)\n" : "BIOS: built-in HLE\n");

  const long frames = options.frames >= 0 ? options.frames : 600;
  const bool record_audio = !options.dump_audio_path.empty();
  std::vector<s16> audio;
  // One stereo frame of sound is 1,098 values at most; reserve up to ten minutes and grow past that.
  if (record_audio) audio.reserve(std::size_t(std::min(frames, 36000L)) * 1100);

  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < frames; ++i) {
    session.run_frame(0, false, 0);  // the keys come from the input script alone
    if (record_audio) audio.insert(audio.end(), session.samples().begin(), session.samples().end());
  }
  // A file that cannot be created is skipped without a message; the run itself succeeded.
  if (record_audio) write_wav(options.dump_audio_path, audio);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("ran %ld frames in %.2f s (%.0f fps)\n%s\n", frames, seconds, double(frames) / seconds,
              session.game()->status_line().c_str());
  std::fflush(stdout);

  if (!options.dump_frame_path.empty() && !write_bmp(options.dump_frame_path, MachineView(*session.game()).screen(),
                                                     int(screen_width), int(screen_height))) {
    report_error("could not write " + options.dump_frame_path.string(), false);
  }
  // The run's progress is in the battery file, or the run fails and says so.
  if (const auto unwritten = session.unwritten_battery()) {
    report_error(unwritten->at_exit, false);
    return 1;
  }
  return 0;
}

}  // namespace quillmere
