/*
 * Holds the settings as text in memory and rewrites the whole file whenever a setter changes
 * something. The constructor settles the folder and file path, then load fills values_; getters
 * parse the stored text on each call and return the caller's fallback when it is absent. A file
 * that exists but cannot be read sets keep_aside_, which makes the next save rename it before
 * writing. In a portable folder, paths pass through stored_path on the way in and get_path on the
 * way out.
 */
#include "storage/config.h"

#include "base/file_io.h"

#include <cstdio>
#include <limits>
#include <span>
#include <system_error>

namespace quillmere {
namespace {

constexpr const char* blanks = " \t\r\n";
constexpr const char* header_line = "# Quillmere settings";

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

Config::Config(const std::filesystem::path& pref_dir) : Config(choose_data_folder(pref_dir, system_folder_sources())) {}

Config::Config(DataFolder folder) : folder_(std::move(folder)) {
  std::error_code ignored;
  std::filesystem::create_directories(folder_.data_dir, ignored);
  // Must be set before load, which reads from it.
  settings_file_ = folder_.data_dir / "settings.ini";
  load();
}

bool Config::load() {
  // Cleared before the read, so after a failed load no earlier value remains and getters give
  // their fallbacks.
  values_.clear();
  const FileRead read = read_regular_file(settings_file_, settings_file_limit);
  if (!read.ok()) {
    // A missing file is the normal first start; anything else is worth a line, since the
    // defaults then apply and the next change writes a fresh file.
    if (read.problem != ReadProblem::missing) {
      std::fprintf(stderr, "warning: settings file \"%s\" not read: %s\n", settings_file_.string().c_str(),
                   read.reason.c_str());
      keep_aside_ = true;
    }
    return false;
  }
  const std::string text(read.bytes.begin(), read.bytes.end());
  std::size_t start = 0;
  while (start < text.size()) {
    // A line ends at LF, CR LF or a lone CR: no value holds a CR, and a file whose lines an editor
    // ended with CR alone would otherwise read as one line, and the next save would drop them all.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(start, end - start));
    // After CR LF the next round starts at the LF and yields an empty line, which is skipped
    // below.
    start = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Only the first equals sign splits, so "a = b=c" stores "b=c" under "a". When a key appears
    // twice, the later line wins.
    values_[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
  }
  return true;
}

bool Config::save() {
  // A settings file that was there but not read is kept under another name rather than replaced.
  if (keep_aside_) {
    std::filesystem::path aside = settings_file_;
    aside += ".unread";
    std::error_code error;
    // This has to come before the write below, which puts the new file under the same name.
    std::filesystem::rename(settings_file_, aside, error);
    keep_aside_ = false;
  }
  // Lines end with CR LF, as the file has always been written; the reader takes either ending.
  std::string text = std::string(header_line) + "\r\n";
  for (const auto& [key, value] : values_) text += key + " = " + value + "\r\n";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return write_file_atomic(settings_file_, std::span<const std::uint8_t>(bytes, text.size()));
}

std::string Config::get(const std::string& key, const std::string& fallback) const {
  const auto found = values_.find(key);
  return found == values_.end() ? fallback : found->second;
}

bool Config::get_bool(const std::string& key, bool fallback) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return fallback;
  const std::string& v = found->second;
  // Words match exactly and in lower case; "True" or "2" gives the fallback.
  if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return false;
  return fallback;
}

std::int32_t Config::get_int(const std::string& key, std::int32_t fallback) const {
  const auto found = values_.find(key);
  if (found == values_.end() || found->second.empty()) return fallback;
  const std::string& v = found->second;
  std::size_t pos = 0;
  bool negative = false;
  if (v[0] == '+' || v[0] == '-') {
    negative = v[0] == '-';
    pos = 1;
  }
  if (pos == v.size()) return fallback;
  // Accumulate in 64 bits and saturate, so huge values clamp instead of wrapping.
  std::int64_t magnitude = 0;
  // One above the largest int32, 2147483648, so the magnitude of the smallest int32 can be reached
  // as well.
  constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
  for (; pos < v.size(); ++pos) {
    const char c = v[pos];
    if (c < '0' || c > '9') return fallback;
    // Growth stops at the limit, but the remaining characters are still checked: "99999999999"
    // clamps to 2147483647, while "99999999999x" gives the fallback.
    if (magnitude < limit) magnitude = magnitude * 10 + (c - '0');
  }
  if (negative) return magnitude >= limit ? std::numeric_limits<std::int32_t>::min() : std::int32_t(-magnitude);
  return magnitude >= limit ? std::numeric_limits<std::int32_t>::max() : std::int32_t(magnitude);
}

std::string Config::get_path(const std::string& key) const {
  const std::string stored = get(key, "");
  if (!folder_.portable || stored.empty()) return stored;
  const std::filesystem::path path(stored);
  // On Windows "C:roms" is relative yet names a drive, so it is returned as stored instead of
  // being joined to the program folder.
  if (path.is_relative() && !path.has_root_name()) return (folder_.program_dir / path).lexically_normal().string();
  return stored;
}

bool Config::set(const std::string& key, std::string value) {
  // A line break inside a value would be read back as the start of another line.
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  const auto found = values_.find(key);
  if (found != values_.end() && found->second == value) return false;
  values_[key] = std::move(value);
  return save();
}

bool Config::set_bool(const std::string& key, bool value) { return set(key, value ? "true" : "false"); }

bool Config::set_int(const std::string& key, std::int32_t value) { return set(key, std::to_string(value)); }

bool path_has_line_break(const std::string& path) { return path.find_first_of("\r\n") != std::string::npos; }

std::string Config::stored_path(const std::string& path) const {
  if (folder_.portable && !path.empty() && std::filesystem::path(path).is_absolute()) {
    const auto relative =
        std::filesystem::path(path).lexically_normal().lexically_relative(folder_.program_dir.lexically_normal());
    // With program folder /apps/q, /apps/q/roms/a.gba is stored as roms/a.gba. /apps/other/a.gba
    // would begin with "..", so it stays absolute. The result is empty when no relative path
    // exists, as between two drives.
    if (!relative.empty() && *relative.begin() != "..") return relative.string();
  }
  return path;
}

bool Config::set_path(const std::string& key, const std::string& path) {
  // Refused here because set would turn the break into a space, and the path would then name a
  // different file.
  if (path_has_line_break(path)) return false;
  return set(key, stored_path(path));
}

bool Config::erase(const std::string& key) {
  if (values_.erase(key) == 0) return false;
  return save();
}

bool Config::apply(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  bool changed = false;
  for (const auto& [key, wanted] : changes) {
    if (!wanted) {
      // The erase stands left of the || so that it runs for every removed key; the other way
      // round, it would be skipped once something had changed.
      changed = values_.erase(key) != 0 || changed;
      continue;
    }
    std::string value = *wanted;
    for (char& c : value)
      if (c == '\r' || c == '\n') c = ' ';
    const auto found = values_.find(key);
    if (found != values_.end() && found->second == value) continue;
    values_[key] = std::move(value);
    changed = true;
  }
  // The whole batch costs one write, or none when nothing differed. False means either no change
  // or a failed write.
  return changed && save();
}

// The callbacks hold a reference to config, so it must outlive the returned SettingsIO.
SettingsIO settings_io(Config& config) {
  return {
      [&config](const std::string& key, const std::string& fallback) { return config.get(key, fallback); },
      [&config](const std::string& key, const std::string& value) { config.set(key, value); },
      [&config] { config.save(); },
      [&config](const SettingChanges& changes) { config.apply(changes); },
  };
}

}  // namespace quillmere
