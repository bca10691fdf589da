#include "rom/rom_image.h"

#include "base/file_io.h"

#include <system_error>

#include "base/sha1.h"
#include "build_config.h"
#include "rom/rom_header.h"
#include "rom/rom_repair.h"

namespace quillmere {
namespace {

// A fixed-width header field, cut at its first zero byte.
std::string header_text(std::span<const std::uint8_t> header, std::size_t address, std::size_t width) {
  std::string text;
  for (std::size_t i = address - rom_header_offset; i < address - rom_header_offset + width && header[i] != 0; ++i) {
    text += static_cast<char>(header[i]);
  }
  return text;
}

std::string_view find_other_release(const RomImage& image) {
  for (const OtherRelease& release : other_releases) {
    const bool matches = release.sha1.empty() ? image.game_code == release.game_code : image.raw_sha1 == release.sha1;
    if (matches) return release.description;
  }
  return {};
}

// Title, codes, version, complement and header validity, from the final bytes.
void read_header_fields(RomImage& image) {
  const auto header = header_of(image.bytes);
  if (header.empty()) return;
  image.title = header_text(header, 0xA0, 12);
  image.game_code = header_text(header, 0xAC, 4);
  image.maker_code = header_text(header, 0xB0, 2);
  image.version = header[0xBC - rom_header_offset];
  image.complement = header[0xBD - rom_header_offset];
  image.header_valid = header_ok(header);
}

}  // namespace

RomLoadResult load_rom(const std::filesystem::path& path) { return load_rom(path, build::pinned_sha1); }

RomLoadResult load_rom(const std::filesystem::path& path, std::string_view pinned_sha1) {
  RomLoadResult result;
  RomImage& image = result.image;

  // Only a regular file can be a dump: a named pipe or a device is refused before anything is read.
  FileRead read = read_regular_file(path, max_rom_file_size);
  if (read.problem == ReadProblem::too_large) {
    std::error_code fs_error;
    const std::uintmax_t size = std::filesystem::file_size(path, fs_error);
    result.error = "file size " + std::to_string(size) + " is not a plausible GBA ROM";
    return result;
  }
  if (!read.ok()) {
    result.error = "could not open " + path.string() + " (" + read.reason + ")";
    // A folder or a pipe is simply not a ROM; a file the system will not hand over (no permission,
    // a failing disk) is the player's to fix, so its reason is kept.
    if (read.problem == ReadProblem::unreadable) result.unreadable = read.reason;
    return result;
  }
  std::vector<std::uint8_t> bytes = std::move(read.bytes);
  const std::uint64_t size = bytes.size();
  if (size < min_rom_file_size) {
    result.error = "file size " + std::to_string(size) + " is not a plausible GBA ROM";
    return result;
  }

  image.raw_sha1 = sha1_hex(bytes);
  RepairResult repair = repair_dump(bytes, pinned_sha1, supported_rom_size, expected_header, image.raw_sha1);
  if (repair.matched) {
    image.bytes = std::move(repair.bytes);
    image.repairs = std::move(repair.description);
  } else if (has_copier_header(bytes)) {
    // A copier header is never part of a cartridge, so it goes even without a fingerprint to
    // prove the result; it is not listed as a repair.
    image.bytes.assign(bytes.begin() + copier_header_size, bytes.end());
  } else {
    image.bytes = std::move(bytes);
  }

  read_header_fields(image);
  image.sha1 = repair.matched ? std::string(pinned_sha1) : image.raw_sha1;
  if (!repair.matched) image.other_release = find_other_release(image);

  if (!image.header_valid && !repair.matched) {
    result.error = "not a valid GBA ROM (header check failed)";
    return result;
  }
  result.ok = true;
  if (!pinned_sha1.empty()) {
    image.accepted = repair.matched;
  } else {
    image.unpinned = true;
    image.accepted = image.game_code == supported_game_code && image.version == supported_version &&
                     image.bytes.size() == supported_rom_size;
  }
  return result;
}

}  // namespace quillmere
