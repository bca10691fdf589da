// The player's screenshots: the picture as the window shows it (display options, window scale, no
// captions), written as PNG into the pictures folder under "Quillmere/", named by the local date and
// time and never written over an existing file.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmere {

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, rows top to bottom
};

// The pictures folder's "Quillmere" (XDG_PICTURES_DIR, else ~/Pictures).
std::filesystem::path screenshot_folder();

// "Quillmere 2027-01-04 23-45-12.png" for that local time, in `folder`.
std::filesystem::path screenshot_name(const std::filesystem::path& folder, const std::tm& local_time, int attempt);

struct ScreenshotResult {
  bool ok = false;
  std::filesystem::path path;  // the file written
  std::string why;             // what went wrong, for the notice
};

// Creates the folder when needed and writes the picture under the first free name for `when`
// (" (2)", " (3)" ... after the time when that second already has one).
ScreenshotResult save_screenshot(const RgbPicture& picture, const std::filesystem::path& folder, std::time_t when);

// A small RGBA copy for the notice: at most `max_width` columns, sampled at the nearest pixel.
struct RgbaThumbnail {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
RgbaThumbnail thumbnail_of(const RgbPicture& picture, int max_width);

}  // namespace quillmere
