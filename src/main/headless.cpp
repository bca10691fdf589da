#include "main/headless.h"

#include "base/file_io.h"
#include "base/input_script.h"
#include "base/media_files.h"
#include "base/sha1.h"
#include "build_config.h"
#include "core/machine.h"
#include "core/machine_view.h"
#include "core/sound/sound.h"
#include "platform/platform.h"
#include "platform/report_error.h"
#include "rom/bios_choice.h"
#include "rom/rom_header.h"
#include "rom/rom_image.h"
#include "rom/rom_search.h"
#include "storage/battery_path.h"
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

// The real BIOS when --bios names a verified dump; false when the run must stop.
bool apply_bios_option(const Options& options, Machine& machine) {
  if (options.bios_path.empty()) {
    std::printf("BIOS: built-in HLE\n");
    return true;
  }
  const std::vector<u8> bytes = read_file(options.bios_path, retail_bios_size).value_or(std::vector<u8>());
  if (!verify_bios(bytes)) {
    report_error("BIOS " + options.bios_path.string() + " is not the expected GBA BIOS (SHA-1 " + sha1_hex(bytes) + ")",
                 false);
    return false;
  }
  machine.install_bios(bytes);
  machine.boot_bios = false;  // headless runs start in the cartridge
  machine.reset();
  std::printf("BIOS: real BIOS dump (verified)\n");
  return true;
}

}  // namespace

int run_headless(const Options& options) {
  Config config(options.pref_dir);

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
    report_error("This ROM is not the expected dump of " + std::string(supported_release_name) + "." + expected,
                 false);
    return 1;
  }

  std::error_code ignored;
  const std::filesystem::path absolute_rom = std::filesystem::absolute(rom_path, ignored);
  const std::filesystem::path save_path = battery_save_path(config.data_dir(), absolute_rom, image.sha1);
  auto machine = Machine::create(std::move(image.bytes), save_path);
  machine->verbose = options.verbose;
  if (!apply_bios_option(options, *machine)) return 1;

  InputScript script(parse_input_script(options.input_script));
  const long frames = options.frames >= 0 ? options.frames : 600;
  const bool record_audio = !options.dump_audio_path.empty();
  std::vector<s16> audio;
  // One stereo frame of sound is 1,098 values at most; reserve up to ten minutes and grow past that.
  if (record_audio) audio.reserve(std::size_t(std::min(frames, 36000L)) * 1100);

  const auto start = std::chrono::steady_clock::now();
  std::vector<s16> discard;
  for (long i = 0; i < frames; ++i) {
    machine->set_keys(script.mask_for_frame(int(i)));
    machine->run_frame();
    if (machine->battery_write_due()) machine->flush_save();
    if (record_audio) {
      take_samples(*machine, audio);
    } else {
      take_samples(*machine, discard);
      discard.clear();
    }
  }
  // A file that cannot be created is skipped without a message; the run itself succeeded.
  if (record_audio) write_wav(options.dump_audio_path, audio);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("ran %ld frames in %.2f s (%.0f fps)\n%s\n", frames, seconds, double(frames) / seconds,
              machine->status_line().c_str());
  std::fflush(stdout);

  if (!options.dump_frame_path.empty() &&
      !write_bmp(options.dump_frame_path, MachineView(*machine).screen(), int(screen_width), int(screen_height))) {
    report_error("could not write " + options.dump_frame_path.string(), false);
  }
  machine->flush_save();
  return 0;
}

}  // namespace quillmere
