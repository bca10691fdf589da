/*
 * Encodes a captured picture as PNG, then tries file names in turn until one can be newly created,
 * and separately makes the small copy for the notice. The picture and the folder name are checked
 * before the disk is touched, so an empty encoding creates no folder. Each failure in saving comes
 * back as a sentence in the result's `why`.
 */
#include "app/screenshot.h"

#include "base/file_io.h"
#include "platform/xdg_folders.h"
#include "storage/png_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace quillmere {
namespace {

constexpr int name_attempts = 100;

// Creates the file exclusively, so an existing picture is never replaced; a partly written file
// is removed again.
bool write_new_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, bool& exists,
                    std::string& why) {
  exists = false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Only EEXIST lets the caller go on to the next name; another error, such as a missing
    // permission, ends the attempts.
    exists = errno == EEXIST;
    why = std::strerror(errno);
    return false;
  }
  const bool whole = write_all(fd, bytes);
  if (!whole) why = std::strerror(errno);
  // close can report a delayed write error, so the file counts as written only when it succeeds
  // too.
  const bool closed = ::close(fd) == 0;
  if (whole && closed) return true;
  // Still empty when only close failed; the text of an earlier write error is kept.
  if (why.empty()) why = std::strerror(errno);
  ::unlink(path.c_str());
  return false;
}

}  // namespace

std::filesystem::path screenshot_folder() { return xdg::pictures_dir() / "Quillmere"; }

std::filesystem::path screenshot_name(const std::filesystem::path& folder, const std::tm& t, int attempt) {
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, so 127 and 0 print as 2027-01.
  std::snprintf(text, sizeof text, "Quillmere %04d-%02d-%02d %02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  std::string name = text;
  if (attempt > 1) name += " (" + std::to_string(attempt) + ")";
  return folder / (name + ".png");
}

ScreenshotResult save_screenshot(const RgbPicture& picture, const std::filesystem::path& folder, std::time_t when) {
  ScreenshotResult result;
  const std::vector<std::uint8_t> png = encode_png_rgb(picture.rgb, picture.width, picture.height);
  if (png.empty()) {
    result.why = "The picture could not be read from the window.";
    return result;
  }
  if (folder.empty()) {
    result.why = "There is no home folder to put pictures in.";
    return result;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    result.why = "Could not create " + folder.string() + ": " + error.message() + ".";
    return result;
  }
  std::tm local{};
  localtime_r(&when, &local);
  // The time stays fixed, so the attempts differ only in their suffix: none, then (2) up to (100).
  for (int attempt = 1; attempt <= name_attempts; ++attempt) {
    const std::filesystem::path path = screenshot_name(folder, local, attempt);
    bool exists = false;
    std::string why;
    if (write_new_file(path, png, exists, why)) {
      result.ok = true;
      result.path = path;
      return result;
    }
    if (!exists) {
      result.why = "Could not write " + path.string() + ": " + why + ".";
      return result;
    }
  }
  result.why = "Too many screenshots in the same second.";
  return result;
}

RgbaThumbnail thumbnail_of(const RgbPicture& picture, int max_width) {
  RgbaThumbnail size;
  if (picture.width <= 0 || picture.height <= 0) return size;
  size.width = std::min(picture.width, max_width);
  // Keeps the shape, rounding down: 960 by 640 with max_width 256 gives 640 * 256 / 960 = 170
  // rows. A very wide picture still gets one row.
  size.height = std::max(1, picture.height * size.width / picture.width);
  size.rgba.resize(std::size_t(size.width) * std::size_t(size.height) * 4);
  for (int y = 0; y < size.height; ++y) {
    // Rounding down keeps sy inside the picture: of 170 rows taken from 640, the last reads 169 *
    // 640 / 170 = 636.
    const int sy = y * picture.height / size.height;
    for (int x = 0; x < size.width; ++x) {
      const int sx = x * picture.width / size.width;
      const std::uint8_t* from = &picture.rgb[(std::size_t(sy) * std::size_t(picture.width) + std::size_t(sx)) * 3];
      std::uint8_t* to = &size.rgba[(std::size_t(y) * std::size_t(size.width) + std::size_t(x)) * 4];
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 255;
    }
  }
  return size;
}

}  // namespace quillmere
