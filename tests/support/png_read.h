// Reads back the PNG files the program writes (8-bit RGB, unfiltered rows), for tests that check a
// screenshot's pixels.
#pragma once

#include "support/read_file.h"

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::test {

// Walks a PNG's chunks, joins the image data, inflates it and drops each row's filter byte to
// leave plain RGB. CRCs and filter types are not checked, so it suits only files with unfiltered
// rows.
struct PngPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, rows top to bottom; empty when unreadable
};

inline std::uint32_t png_be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

inline PngPicture read_png(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = read_bytes(path);
  PngPicture picture;
  std::vector<std::uint8_t> idat;
  // Starts after the 8-byte signature; 12 bytes is the smallest chunk, with length, type and CRC
  // but no data.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t size = png_be32(bytes, at);
    if (at + 12 + size > bytes.size()) return {};
    const std::string type(bytes.begin() + std::ptrdiff_t(at + 4), bytes.begin() + std::ptrdiff_t(at + 8));
    if (type == "IHDR") {
      picture.width = int(png_be32(bytes, at + 8));
      picture.height = int(png_be32(bytes, at + 12));
    }
    // Image data may be split over several chunks that form one zlib stream, so they are joined
    // before inflating.
    if (type == "IDAT")
      idat.insert(idat.end(), bytes.begin() + std::ptrdiff_t(at + 8), bytes.begin() + std::ptrdiff_t(at + 8 + size));
    at += 12 + size;
  }
  std::vector<std::uint8_t> rows(std::size_t(picture.height) * (1 + std::size_t(picture.width) * 3));
  uLongf length = uLongf(rows.size());
  if (uncompress(rows.data(), &length, idat.data(), uLong(idat.size())) != Z_OK || length != rows.size()) return {};
  for (int y = 0; y < picture.height; ++y) {
    // At 240 pixels a row takes 721 bytes, and the + 1 steps over its filter byte.
    const auto row = rows.begin() + std::ptrdiff_t(y) * (1 + picture.width * 3) + 1;
    picture.rgb.insert(picture.rgb.end(), row, row + picture.width * 3);
  }
  return picture;
}

}  // namespace quillmere::test
