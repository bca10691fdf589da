// Choosing and verifying the BIOS dump.
#include "rom/bios_choice.h"

#include "base/file_io.h"
#include "base/sha1.h"

namespace quillmere {

bool verify_bios(std::span<const std::uint8_t> bytes, std::string_view expected_sha1) {
  return bytes.size() == retail_bios_size && sha1_hex(bytes) == expected_sha1;
}

BiosChoice choose_bios(const std::filesystem::path& option_path, std::string_view setting_path,
                       std::string_view expected_sha1) {
  BiosChoice choice;
  std::filesystem::path path = option_path;
  if (path.empty() && !setting_path.empty()) {
    path = std::filesystem::path(std::u8string(setting_path.begin(), setting_path.end()));
  }
  if (path.empty()) return choice;
  // A file longer than a BIOS has the wrong contents; one that cannot be read says why.
  FileRead read = read_regular_file(path, retail_bios_size);
  if (!read.ok() && read.problem != ReadProblem::too_large) {
    choice.message = "The BIOS file could not be read (" + read.reason + "); using the built-in BIOS.";
    return choice;
  }
  std::vector<std::uint8_t> bytes = std::move(read.bytes);
  if (!verify_bios(bytes, expected_sha1)) {
    choice.message = "The BIOS file is not the retail GBA BIOS; using the built-in BIOS.";
    return choice;
  }
  choice.ok = true;
  choice.bytes = std::move(bytes);
  return choice;
}

}  // namespace quillmere
