/*
 * Builds a whole PNG in memory: each row gets a filter byte, the rows are deflated together, and
 * the result goes between the IHDR and IEND chunks.
 */
#include "storage/png_image.h"

#include <zlib.h>

namespace quillmere {
namespace {

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void put_chunk(std::vector<std::uint8_t>& png, const char type[4], std::span<const std::uint8_t> data) {
  put_be32(png, std::uint32_t(data.size()));
  // Taken after the length is written, because a chunk's checksum covers its type and data but not
  // its length.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put_be32(png, std::uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

}  // namespace

std::vector<std::uint8_t> encode_png_rgb(std::span<const std::uint8_t> rgb, int width, int height) {
  // The product is computed in size_t so it can't overflow int; a 240 x 160 picture must bring
  // exactly 115200 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != std::size_t(width) * std::size_t(height) * 3) return {};
  const std::size_t row_bytes = std::size_t(width) * 3;
  std::vector<std::uint8_t> rows;
  rows.reserve(std::size_t(height) * (1 + row_bytes));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // filter: none
    const auto row = rgb.subspan(std::size_t(y) * row_bytes, row_bytes);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  std::vector<std::uint8_t> idat(compressBound(uLong(rows.size())));
  // Goes in as the buffer's capacity and comes back as the compressed length, so the resize below
  // drops the unused tail.
  uLongf idat_size = uLongf(idat.size());
  if (compress2(idat.data(), &idat_size, rows.data(), uLong(rows.size()), 6) != Z_OK) return {};
  idat.resize(idat_size);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put_be32(ihdr, std::uint32_t(width));
  put_be32(ihdr, std::uint32_t(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter choice, no interlace
  put_chunk(png, "IHDR", ihdr);
  put_chunk(png, "IDAT", idat);
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace quillmere
