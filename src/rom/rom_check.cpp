/*
 * Turns the outcome of load_rom into a single verdict that either is ok or carries a message for
 * the user. The path is made absolute first, so the message and the caller name the same file. The
 * branches then run from the most specific cause to success, and their order decides which message
 * wins.
 */
#include "rom/rom_check.h"

#include <system_error>

#include "build_config.h"
#include "rom/rom_header.h"

namespace quillmere {

RomVerdict check_rom(const std::filesystem::path& path) { return check_rom(path, build::pinned_sha1); }

RomVerdict check_rom(const std::filesystem::path& path, std::string_view pinned_sha1) {
  RomVerdict verdict;
  std::error_code error;
  verdict.path = path;
  // An empty path stays empty and is reported as not found below.
  if (!path.empty()) {
    auto absolute = std::filesystem::absolute(path, error);
    if (!error) verdict.path = std::move(absolute);
  }

  if (!std::filesystem::exists(verdict.path, error)) {
    verdict.message = "The ROM file could not be found:\n" + verdict.path.string();
    return verdict;
  }

  RomLoadResult load = load_rom(verdict.path, pinned_sha1);
  verdict.image = std::move(load.image);
  const RomImage& image = verdict.image;
  const std::string needed = std::string(supported_release_name) + " [" + std::string(supported_game_code) + "] rev " +
                             std::to_string(supported_version);

  // Tested before load.ok because load_rom names the other release even when the header check
  // fails. Game code K7QP, for example, gives "That ROM is a European release of ...".
  if (!image.accepted && !image.other_release.empty()) {
    verdict.message = "That ROM is " + image.other_release + " of " + std::string(supported_game_name) +
                      ".\nQuillmere only runs the " + std::string(supported_region) + " release [" +
                      std::string(supported_game_code) + "] rev " + std::to_string(supported_version) + ".\nSHA-1 " +
                      image.raw_sha1;
  } else if (!load.unreadable.empty()) {
    // An unreadable file also has load.ok false, so testing that first would hide the reason the
    // user can act on.
    verdict.message = "The ROM file could not be read (" + load.unreadable + "):\n" + verdict.path.string();
  } else if (!load.ok) {
    // The load's own error is for logs; users get one plain sentence.
    verdict.message = "That file is not a Game Boy Advance ROM.";
  } else if (!image.accepted) {
    verdict.message = "That ROM is not the supported dump.\nFound: " + image.title + " [" + image.game_code + "] rev " +
                      std::to_string(image.version) + "\nNeeded: " + needed + "\nSHA-1 " + image.raw_sha1;
  } else {
    verdict.ok = true;
  }
  return verdict;
}

}  // namespace quillmere
