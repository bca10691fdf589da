/*
 * Picks the run mode from the parsed options and carries out the window or headless run and the
 * launcher's ROM check itself. run_command_line tests the modes in a fixed order and returns the
 * status of the first match. The ROM check, the update install and the window claim the data
 * folder first and keep the lock until their work is over.
 */
#include "main/modes.h"

#include "app/app.h"
#include "build_version.h"
#include "main/folder_claim.h"
#include "main/headless.h"
#include "main/licenses.h"
#include "main/update_mode.h"
#include "platform/report_error.h"
#include "rom/rom_check.h"
#include "storage/config.h"
#include "storage/settings_registry.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <system_error>

namespace quillmere {
namespace {

// Flushed after each line, since stdout into a pipe is buffered and the launcher would otherwise
// see the progress late.
void progress(const char* fraction, const char* text) {
  std::printf("progress %s %s\n", fraction, text);
  std::fflush(stdout);
}

int run_sdl_mode(const Options& options) {
  SDL_SetAppMetadata("Quillmere", build::version, nullptr);
  // With flags 0 SDL starts no video, audio or gamepad subsystem, so a headless run needs no
  // display.
  const SDL_InitFlags flags = options.headless ? 0 : (SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMEPAD);
  if (!SDL_Init(flags)) {
    std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  // The lock declared in the condition below lives to the end of the whole if statement, so it
  // outlasts App in the last branch.
  if (options.headless) {
    status = run_headless(options);
  } else if (const auto lock = claim_for_window(run_data_folder(options)); !lock) {
    status = 1;
  } else {
    App app(options);  // released before SDL shuts down, and before the lock
    status = app.run();
  }
  SDL_Quit();
  return status;
}

}  // namespace

// Returns 2 for a missing file or a path with a line break, 3 for a refused ROM, and 1 when the
// folder is in use or saving fails. The claim comes after the checks, so a refused ROM never waits
// for the folder.
int run_prepare(const Options& options) {
  progress("0.1", "Checking your ROM");
  std::error_code error;
  if (options.rom_path.empty() || !std::filesystem::exists(options.rom_path, error)) {
    report_error("The ROM file could not be found: " + options.rom_path.string(), false);
    return 2;
  }
  const RomVerdict verdict = check_rom(options.rom_path);
  if (!verdict.ok) {
    std::fprintf(stderr, "quillmere: %s\n", verdict.message.c_str());
    return 3;
  }
  if (path_has_line_break(verdict.path.string())) {
    report_error(path_with_line_break, false);
    return 2;
  }
  progress("0.9", "Saving your ROM choice");
  const DataFolder folder = run_data_folder(options);
  const auto lock = claim_for_command(folder);
  if (!lock) return 1;
  Config config(folder);
  // Both keys in one write: a kill between two writes would leave a path with another ROM's SHA-1.
  // apply() skips the disk when nothing changed; then one explicit save proves the choice is stored.
  const bool stored = config.apply({{settings::rom_path.key, config.stored_path(verdict.path.string())},
                                    {settings::rom_sha1.key, verdict.image.sha1}}) ||
                      config.save();
  if (!stored) {
    report_error("Could not save the ROM choice to " + config.settings_file().string(), false);
    return 1;
  }
  progress("1", "Ready");
  return 0;
}

int run_command_line(const std::vector<std::string>& args) {
  const Options options = parse_options(args);
  if (options.show_help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (options.show_version) {
    std::printf("Quillmere %s\n", build::version);
    return 0;
  }
  if (options.show_licenses) {
    print_licenses(stdout);
    return 0;
  }
  // The order decides when options are combined: --prepare with --headless runs only the ROM
  // check.
  if (options.prepare) return run_prepare(options);
  if (!options.import_path.empty() || !options.export_path.empty()) return run_save_transfer(options);
  if (options.update_mode == "install") {
    // The install writes beside the program, where a window's start-up clears what an update left.
    const auto lock = claim_for_command(run_data_folder(options));
    return lock ? run_update_mode(options.update_mode) : 1;
  }
  if (!options.update_mode.empty()) return run_update_mode(options.update_mode);
  if (!options.shortcut_target.empty()) return run_shortcut_mode(options);
  return run_sdl_mode(options);
}

}  // namespace quillmere
