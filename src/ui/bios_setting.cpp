/*
 * Lets the player pick a BIOS file and stores its path in the config only after the content passes
 * verify_bios. A choice goes from the dialog's callback through post_choice into posted_, which
 * the mutex guards, and waits there until take_choice hands it to apply_bios_file. Separately,
 * status judges the stored path through check_bios_path, since the file may have gone by then.
 */
#include "ui/bios_setting.h"

#include "base/file_io.h"
#include "rom/bios_choice.h"
#include "storage/config.h"
#include "storage/settings_registry.h"

#include <system_error>

namespace quillmere {

namespace {

const char* const not_retail_text = "The BIOS file is not the retail GBA BIOS; using the built-in BIOS.";

// Reads a BIOS candidate without pulling a huge wrong file into memory: only a file of the BIOS's
// exact size can match. Empty optional: the file cannot be read.
std::optional<bool> is_retail_bios(const std::filesystem::path& path, std::string_view expected_sha1) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // A missing file ends here as unreadable, which callers report differently from false, a file
  // that was measured or read but does not match.
  if (error) return std::nullopt;
  if (size != retail_bios_size) return false;
  const auto bytes = read_file(path, retail_bios_size);
  if (!bytes) return std::nullopt;
  return verify_bios(*bytes, expected_sha1);
}

}  // namespace

BiosApplyResult apply_bios_file(Config& config, const std::filesystem::path& path, std::string_view expected_sha1) {
  const std::optional<bool> retail = is_retail_bios(path, expected_sha1);
  if (!retail) return {false, "Could not read that BIOS file."};
  if (!*retail) return {false, "That file is not the retail GBA BIOS, so the BIOS setting was not changed."};
  // Stored as UTF-8, which check_bios_path turns back into a path through char8_t, so names
  // outside ASCII survive the round trip.
  const std::u8string utf8 = path.u8string();
  const std::string text(utf8.begin(), utf8.end());
  if (path_has_line_break(text)) return {false, path_with_line_break};
  write_setting(config, settings::bios_path, text);
  return {true, "BIOS set. It is used the next time the game starts."};
}

BiosStatus check_bios_path(const std::string& path, std::string_view expected_sha1) {
  if (path.empty()) return {BiosState::built_in, "Built-in BIOS. No file is needed."};
  const std::optional<bool> retail =
      is_retail_bios(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), expected_sha1);
  if (!retail) return {BiosState::unreadable, "The BIOS file could not be read; using the built-in BIOS."};
  if (!*retail) return {BiosState::refused, not_retail_text};
  return {BiosState::verified,
          "Retail GBA BIOS verified: the Game Boy logo plays when the game starts, and the game runs on this BIOS."};
}

const BiosStatus& BiosSetting::status(const Config& config) {
  const std::string path = read_setting(config, settings::bios_path);
  // The file is read again only when the setting's text changes. An unset checked_path_ differs
  // from an empty path, so the first call fills status_ even with no BIOS set.
  if (!checked_path_ || *checked_path_ != path) {
    status_ = check_bios_path(path);
    checked_path_ = path;
  }
  return status_;
}

void BiosSetting::open_dialog(SDL_Window* parent) {
  // Static because SDL uses the filters after this function has returned.
  static const SDL_DialogFileFilter filters[] = {{"GBA BIOS", "bin;rom;gba"}, {"All files", "*"}};
  SDL_ShowOpenFileDialog(
      [](void* self, const char* const* files, int) {
        // SDL answers on another thread; an empty list means the dialog was cancelled.
        if (files && files[0])
          static_cast<BiosSetting*>(self)->post_choice(
              std::filesystem::path(reinterpret_cast<const char8_t*>(files[0])));
      },
      this, parent, filters, 2, nullptr, false);
}

void BiosSetting::post_choice(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  posted_ = std::move(path);
}

std::optional<BiosApplyResult> BiosSetting::take_choice(Config& config) {
  std::optional<std::filesystem::path> path;
  {
    // The swap empties posted_, so a choice is applied once, and the lock is released before the
    // file is read.
    std::lock_guard lock(mutex_);
    path.swap(posted_);
  }
  if (!path) return std::nullopt;
  return apply_bios_file(config, *path);
}

}  // namespace quillmere
