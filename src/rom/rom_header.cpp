/*
 * Cuts the 32-byte header out of an image and checks it; an image under 192 bytes gives an empty
 * span, which the check rejects.
 */
#include "rom/rom_header.h"

namespace quillmere {

bool header_ok(std::span<const std::uint8_t> header) {
  if (header.size() < rom_header_size) return false;
  return header[0xB2 - rom_header_offset] == 0x96 && header[0xBD - rom_header_offset] == header_complement(header);
}

std::span<const std::uint8_t> header_of(std::span<const std::uint8_t> image) {
  if (image.size() < rom_header_offset + rom_header_size) return {};
  return image.subspan(rom_header_offset, rom_header_size);
}

}  // namespace quillmere
