#include "storage/battery_path.h"

#include <string>
#include <system_error>

#include "base/file_io.h"
#include "rom/rom_check.h"

namespace quillmere {

std::filesystem::path battery_save_path(const std::filesystem::path& data_dir, const std::filesystem::path& rom_path,
                                        std::string_view sha1) {
  const std::filesystem::path folder = data_dir / "saves";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::path path = folder / (std::string(sha1) + ".sav");
  if (rom_path.empty() || std::filesystem::exists(path, error)) return path;
  std::filesystem::path old = rom_path;
  old.replace_extension(".sav");
  if (!std::filesystem::is_regular_file(old, error)) return path;
  // Copied, not moved: the old file stays for whatever else uses it. Written through a temporary so
  // an interrupted copy cannot become the save that is loaded from now on.
  if (auto bytes = read_file(old); bytes && !std::filesystem::exists(path, error)) write_file_atomic(path, *bytes);
  return path;
}

std::filesystem::path battery_save_path(const std::filesystem::path& data_dir, const RomVerdict& verdict) {
  return battery_save_path(data_dir, verdict.path, verdict.image.sha1);
}

}  // namespace quillmere
