// The stand-in cartridge as built: accepted by the ROM intake on its header alone, with the EEPROM
// tag, the 0xFF padding of a 16 MiB mask ROM, and its tables at the addresses the supported game
// uses (read back from the linker's symbol table).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "build_config.h"
#include "rom/rom_header.h"
#include "rom/rom_image.h"
#include "support/read_file.h"

namespace quillmere {
namespace {

std::filesystem::path cart_file(const char* extension) {
  return std::filesystem::path(QUILLMERE_CART_DIR) / (std::string("standin") + extension);
}

// name -> address, from the `nm` listing written beside the image
std::map<std::string, std::uint32_t> read_symbols() {
  std::map<std::string, std::uint32_t> symbols;
  std::ifstream in(cart_file(".sym"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) symbols[name] = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
  }
  return symbols;
}

TEST(StandinImage, IsAcceptedAsTheSupportedCartridgeByItsHeader) {
  const RomLoadResult result = load_rom(cart_file(".gba"), "");
  ASSERT_TRUE(result.ok) << result.error;
  const RomImage& image = result.image;
  EXPECT_TRUE(image.accepted);
  EXPECT_TRUE(image.unpinned);
  EXPECT_TRUE(image.header_valid);
  EXPECT_EQ(image.title, "KESTRELGLENX");
  EXPECT_EQ(image.game_code, "K7QE");
  EXPECT_EQ(image.maker_code, "01");
  EXPECT_EQ(image.version, 0);
  EXPECT_EQ(image.repairs, "") << "the image must need no repair";
  EXPECT_EQ(image.bytes.size(), supported_rom_size);
}

TEST(StandinImage, BuildFingerprintDecidesAcceptance) {
  // A default build pins nothing and takes the stand-in; a build pinned to the real dump refuses it.
  const RomLoadResult result = load_rom(cart_file(".gba"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.image.accepted, std::string_view(build::pinned_sha1).empty());
}

TEST(StandinImage, HeaderFollowsABlankLogoAndTheEntryBranchesPastIt) {
  const std::vector<std::uint8_t> rom = test::read_bytes(cart_file(".gba"));
  ASSERT_EQ(rom.size(), supported_rom_size);
  EXPECT_EQ(rom[3], 0xEA) << "the first word must be an unconditional branch";
  const std::uint32_t branch = rom[0] | rom[1] << 8 | rom[2] << 16;
  EXPECT_GE(8 + 4 * branch, 0xC0u) << "the branch must land after the header";
  EXPECT_TRUE(std::all_of(rom.begin() + 4, rom.begin() + 0xA0, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(expected_header.begin(), expected_header.end(), rom.begin() + rom_header_offset));
}

TEST(StandinImage, CarriesTheEepromTagAndFfPadding) {
  const std::vector<std::uint8_t> rom = test::read_bytes(cart_file(".gba"));
  ASSERT_EQ(rom.size(), supported_rom_size);
  constexpr std::string_view tag = "EEPROM_V";
  const auto at = std::search(rom.begin(), rom.end(), tag.begin(), tag.end());
  ASSERT_NE(at, rom.end()) << "no EEPROM tag";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isdigit(at[8 + i])) << "the tag needs a version number";

  // The program is small: everything from 1 MiB on is padding, and padding is 0xFF.
  EXPECT_TRUE(std::all_of(rom.begin() + 0x100000, rom.end(), [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(rom[rom.size() - 1], 0xFF);
}

TEST(StandinSymbols, GameMemoryLiesAtTheFixedAddresses) {
  const std::map<std::string, std::uint32_t> symbols = read_symbols();
  ASSERT_FALSE(symbols.empty()) << "symbol table missing: " << cart_file(".sym");
  struct Case {
    const char* name;
    std::uint32_t address;
  };
  const Case cases[] = {
      {"room_marker", 0x030046FC},  {"room_stride", 0x0300471E},   {"room_width", 0x03004736},
      {"room_height", 0x0300473C},  {"room_cam_x", 0x03004742},    {"room_cam_y", 0x03004748},
      {"room_map_ptr", 0x0300478C}, {"room_tile_ptr", 0x0300479C}, {"party_heroes", 0x02004866},
      {"party_coins", 0x020048E0},  {"_start", 0x08000000},
  };
  for (const Case& c : cases) {
    const auto it = symbols.find(c.name);
    ASSERT_NE(it, symbols.end()) << c.name;
    EXPECT_EQ(it->second, c.address) << c.name;
  }
}

TEST(StandinSymbols, WorkMemoryDoesNotOverlapTheFixedTables) {
  const std::map<std::string, std::uint32_t> symbols = read_symbols();
  ASSERT_TRUE(symbols.count("__bss_end") && symbols.count("room_maps") && symbols.count("irq_entry"));
  EXPECT_LE(symbols.at("__bss_end"), 0x030046FCu) << "IWRAM variables run into the room tables";
  // The maps must sit in EWRAM after the party records and leave the whole of slot 2 inside EWRAM.
  const std::uint32_t maps = symbols.at("room_maps");
  EXPECT_GE(maps, 0x020048E2u);
  EXPECT_LE(maps + 3 * 2048 * 2, 0x02040000u);
  // The BIOS jumps to the interrupt entry in ARM state; it runs from IWRAM.
  EXPECT_EQ(symbols.at("irq_entry") >> 24, 0x03u);
}

}  // namespace
}  // namespace quillmere
