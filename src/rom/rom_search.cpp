#include "rom/rom_search.h"

#include <system_error>
#include <vector>

namespace quillmere {
namespace {

bool is_rom_name(const std::filesystem::path& file) {
  // Exactly these two spellings: other mixes of case are not taken for ROMs.
  const auto extension = file.extension().native();
  return extension == ".gba" || extension == ".GBA";
}

}  // namespace

RomSearchResult find_rom(const std::filesystem::path& base_folder) {
  namespace fs = std::filesystem;
  RomSearchResult result;
  const fs::path base = base_folder.empty() ? fs::path(".") : base_folder;

  std::error_code error;
  std::vector<fs::path> folders{base};
  const fs::path working = fs::current_path(error);
  if (!error) {
    folders.push_back(working);
    folders.push_back(working / "rom");
  }
  folders.push_back(base / ".." / "rom");
  folders.push_back(base / "..");

  for (const fs::path& folder : folders) {
    if (!fs::is_directory(folder, error)) continue;
    fs::directory_iterator entry(folder, error);
    if (error) continue;
    // On a failed step the iterator becomes the end iterator, with the error left in `error`.
    for (; entry != fs::directory_iterator(); entry.increment(error)) {
      std::error_code type_error;
      if (is_rom_name(entry->path()) && !entry->is_directory(type_error)) {
        result.path = entry->path();
        return result;
      }
    }
    if (error) {
      result.error =
          "filesystem error: directory_iterator::operator++: " + error.message() + " [" + folder.string() + "]";
      return result;
    }
  }
  return result;
}

}  // namespace quillmere
