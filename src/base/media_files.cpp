/*
 * Builds each picture or sound file whole in memory, header first, and hands it to
 * write_file_atomic, so a failed write leaves an earlier file in place. The put helpers store
 * numbers low byte first whatever the host's byte order, as both formats require. They do not
 * check bounds, so the buffer must already have its full size.
 */
#include "base/media_files.h"

#include "base/file_io.h"

#include <cstring>
#include <vector>

namespace quillmere {
namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = std::uint8_t(v);
  out[at + 1] = std::uint8_t(v >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  put16(out, at, v & 0xFFFF);
  put16(out, at + 2, v >> 16);
}

// A 5-bit channel widened to 8 bits so that 31 becomes 255.
std::uint8_t widen(std::uint32_t c) { return std::uint8_t((c << 3) | (c >> 2)); }

}  // namespace

bool write_bmp(const std::filesystem::path& path, std::span<const std::uint16_t> pixels, int width, int height) {
  if (width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height)) return false;
  // BMP rows are padded to a multiple of 4 bytes: a width of 241 needs 723 bytes and gets 724.
  const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) & ~3u;
  const std::uint32_t image = stride * std::uint32_t(height);
  // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also covers the row
  // padding and the header fields not set below.
  std::vector<std::uint8_t> out(54 + image, 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, image + 54);
  put32(out, 10, 54);
  put32(out, 14, 40);
  put32(out, 18, std::uint32_t(width));
  put32(out, 22, std::uint32_t(-height));  // negative height: rows run top to bottom
  put16(out, 26, 1);
  put16(out, 28, 24);
  put32(out, 34, image);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = &out[54 + std::size_t(y) * stride];
    for (int x = 0; x < width; ++x) {
      const std::uint16_t p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      // BMP stores blue first, while the source pixel has red in its lowest five bits.
      row[x * 3 + 0] = widen((p >> 10) & 31);
      row[x * 3 + 1] = widen((p >> 5) & 31);
      row[x * 3 + 2] = widen(p & 31);
    }
  }
  return write_file_atomic(path, out);
}

bool write_wav(const std::filesystem::path& path, std::span<const std::int16_t> samples) {
  const std::uint32_t data_bytes = std::uint32_t(samples.size_bytes()) & ~1u;
  std::vector<std::uint8_t> out(44 + data_bytes, 0);
  std::memcpy(&out[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  put32(out, 4, data_bytes + 36);
  std::memcpy(&out[8], "WAVEfmt ", 8);
  put32(out, 16, 16);
  put16(out, 20, 1);       // PCM
  put16(out, 22, 2);       // stereo
  put32(out, 24, 32768);   // samples per second
  put32(out, 28, 131072);  // bytes per second
  put16(out, 32, 4);       // bytes per stereo sample
  put16(out, 34, 16);      // bits per sample
  std::memcpy(&out[36], "data", 4);
  put32(out, 40, data_bytes);
  for (std::size_t i = 0; i < samples.size(); ++i) put16(out, 44 + i * 2, std::uint16_t(samples[i]));
  return write_file_atomic(path, out);
}

}  // namespace quillmere
