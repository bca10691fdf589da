// The settings store: "settings.ini" in the data folder, loaded once, every change written at once.
// Config itself knows no keys; their types, defaults and ranges are in settings_registry.h.
#pragma once

#include "storage/data_folder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {

// A settings file holds a few dozen short lines; a larger one is not ours and is not read.
inline constexpr std::uint64_t settings_file_limit = std::uint64_t(1) << 20;

// The settings file keeps one setting per line, so a path with a line break in it cannot be stored
// (it would come back as another path). Such a path is refused with this message.
inline constexpr const char* path_with_line_break =
    "That path contains a line break, which the settings file (one setting per line) cannot store. Rename the "
    "file or folder and choose it again.";
bool path_has_line_break(const std::string& path);

class Config {
 public:
  // Chooses the data folder (--pref-dir, portable or per-user), creates it and loads the file.
  explicit Config(const std::filesystem::path& pref_dir);
  // Uses an already chosen folder (tests and callers that decided it themselves).
  explicit Config(DataFolder folder);

  bool load();
  bool save();

  std::string get(const std::string& key, const std::string& fallback) const;
  bool get_bool(const std::string& key, bool fallback) const;
  std::int32_t get_int(const std::string& key, std::int32_t fallback) const;
  std::string get_path(const std::string& key) const;

  bool set(const std::string& key, std::string value);
  bool set_bool(const std::string& key, bool value);
  bool set_int(const std::string& key, std::int32_t value);
  // Refuses (false, nothing stored) a path with a line break.
  bool set_path(const std::string& key, const std::string& path);
  // How set_path stores a path: relative to the program's folder in portable mode, else as given.
  std::string stored_path(const std::string& path) const;
  bool erase(const std::string& key);
  // Several changes written with one save; an empty optional removes the key. Writes nothing when
  // no value changes. Returns whether anything changed and was saved.
  bool apply(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes);

  const std::filesystem::path& data_dir() const { return folder_.data_dir; }
  const std::filesystem::path& settings_file() const { return settings_file_; }
  const std::filesystem::path& program_dir() const { return folder_.program_dir; }
  bool portable() const { return folder_.portable; }
  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  DataFolder folder_;
  std::filesystem::path settings_file_;
  // std::string orders by unsigned bytes, which is the file's key order.
  std::map<std::string, std::string> values_;
  bool keep_aside_ = false;  // the file was there but not read: moved aside before the first save
};

using SettingChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Callables bound to one Config, for code that reads and writes settings without depending on
// Config itself.
struct SettingsIO {
  std::function<std::string(const std::string& key, const std::string& fallback)> get;
  std::function<void(const std::string& key, const std::string& value)> set;
  std::function<void()> save;
  std::function<void(const SettingChanges& changes)> apply;  // Config::apply: one write for many
};

SettingsIO settings_io(Config& config);

}  // namespace quillmere
