// The cartridge header at 0xA0-0xBF and the identity of the one supported cartridge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillmere {

inline constexpr std::size_t rom_header_offset = 0xA0;
inline constexpr std::size_t rom_header_size = 32;
using RomHeader = std::array<std::uint8_t, rom_header_size>;

// The supported cartridge: "Lanternvale: Ember Chronicle (USA)", game code K7QE, revision 0, 16 MiB.
inline constexpr std::string_view supported_game_name = "Lanternvale: Ember Chronicle";
inline constexpr std::string_view supported_release_name = "Lanternvale: Ember Chronicle (USA)";
inline constexpr std::string_view supported_region = "USA";
inline constexpr std::string_view supported_game_code = "K7QE";
inline constexpr std::uint8_t supported_version = 0;
inline constexpr std::size_t supported_rom_size = 16777216;

// The complement byte (0xBD) the BIOS expects: minus the sum of 0xA0-0xBC, minus 0x19.
constexpr std::uint8_t header_complement(std::span<const std::uint8_t> header) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < 0xBD - rom_header_offset; ++i) sum += header[i];
  return static_cast<std::uint8_t>(0u - sum - 0x19u);
}

namespace detail {
constexpr RomHeader make_expected_header() {
  RomHeader header{};
  constexpr std::string_view fields = "KESTRELGLENXK7QE01";  // title (12), game code (4), maker (2)
  for (std::size_t i = 0; i < fields.size(); ++i) header[i] = static_cast<std::uint8_t>(fields[i]);
  header[0xB2 - rom_header_offset] = 0x96;  // fixed value every cartridge carries
  // 0xB3-0xBB unit code, device type, reserved: zero. 0xBC version: zero. 0xBE-0xBF: zero.
  header[0xBD - rom_header_offset] = header_complement(header);
  return header;
}
}  // namespace detail

// Bytes 0xA0-0xBF of the supported cartridge, used to undo edited headers.
inline constexpr RomHeader expected_header = detail::make_expected_header();

// True when `header` (the 32 bytes from 0xA0; shorter spans fail) has the fixed 0x96 at 0xB2
// and a correct complement byte at 0xBD.
bool header_ok(std::span<const std::uint8_t> header);

// The header of a whole image, or an empty span when the image is too short to hold one.
std::span<const std::uint8_t> header_of(std::span<const std::uint8_t> image);

}  // namespace quillmere
