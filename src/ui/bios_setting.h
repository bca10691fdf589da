// The Game page's BIOS choice: the status line of the chosen file, re-checked when the path
// changes, and the file dialog whose answer is checked before it is stored in "bios.path".
#pragma once

#include "build_config.h"

#include <SDL3/SDL.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

class Config;

struct BiosApplyResult {
  bool stored = false;
  std::string notice;  // what the player is told, for 8 seconds
};

// The file picked in the BIOS dialog: stored in "bios.path" only when it is the retail BIOS; any
// other file leaves the current choice as it was and the notice says why.
BiosApplyResult apply_bios_file(Config& config, const std::filesystem::path& path,
                                std::string_view expected_sha1 = build::retail_bios_sha1);

enum class BiosState { built_in, verified, refused, unreadable };

struct BiosStatus {
  BiosState state = BiosState::built_in;
  std::string text;
};

// The status of a BIOS path as the Game page shows it (empty path: the built-in BIOS).
BiosStatus check_bios_path(const std::string& path, std::string_view expected_sha1 = build::retail_bios_sha1);

class BiosSetting {
 public:
  // The status of "bios.path", checked again only when the path differs from the last one.
  const BiosStatus& status(const Config& config);

  // Opens the system's file dialog; its answer arrives through post_choice on another thread.
  void open_dialog(SDL_Window* parent);
  void post_choice(std::filesystem::path path);
  // On the main thread: applies a posted choice, if any.
  std::optional<BiosApplyResult> take_choice(Config& config);

  // The last choice's notice, kept for the page while it is current.
  std::string notice;
  std::uint64_t notice_expires_ns = 0;

 private:
  std::mutex mutex_;
  std::optional<std::filesystem::path> posted_;
  std::optional<std::string> checked_path_;
  BiosStatus status_;
};

}  // namespace quillmere
