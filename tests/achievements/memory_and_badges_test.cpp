// The RetroAchievements memory map over a machine, and the badge cache's names and hash.
#include "achievements/achievements.h"
#include "achievements/memory_map.h"
#include "core/machine.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillmere {
namespace {

using achievements::read_memory;

// Checks address translation in read_memory against a machine whose regions carry a distinct
// marker byte at both ends, then checks badge_file_name and BadgeUrlHash on literal inputs. The
// fixture builds a fresh machine before each test, with an 8192-byte EEPROM by default, so a test
// that wants another save type changes the machine before it reads.
class MemoryMap : public ::testing::Test {
 protected:
  void SetUp() override {
    machine = std::make_unique<Machine>();
    machine->iwram[0] = 0x11;
    machine->iwram[0x7FFF] = 0x12;
    machine->ewram[0] = 0x21;
    machine->ewram[0x3FFFF] = 0x22;
    machine->save_mem[0] = 0x31;
    machine->save_mem[8191] = 0x32;
    machine->save_mem[8192] = 0x33;  // beyond the EEPROM's size
    machine->has_eeprom = true;
    machine->eeprom_size = 8192;
  }
  std::unique_ptr<Machine> machine;
};

TEST_F(MemoryMap, RegionsLieWhereTheMapPutsThem) {
  struct Case {
    std::uint32_t address;
    std::uint8_t value;
  };
  // The cases sit on both sides of each border. 0x4A000 - 0x48000 is 8192, the first offset past
  // the EEPROM, so the marker stored there must read as zero.
  for (const Case& c : {Case{0x00000, 0x11}, Case{0x07FFF, 0x12}, Case{0x08000, 0x21}, Case{0x47FFF, 0x22},
                        Case{0x48000, 0x31}, Case{0x49FFF, 0x32}, Case{0x4A000, 0x00}, Case{0x57FFF, 0x00}}) {
    // No case expects 0xEE, so a read that leaves the byte untouched fails even where zero is
    // expected.
    std::uint8_t byte = 0xEE;
    EXPECT_EQ(read_memory(machine.get(), c.address, &byte, 1), 1u);
    EXPECT_EQ(byte, c.value) << std::hex << c.address;
  }
}

TEST_F(MemoryMap, WithoutEepromTheWholeSaveMemoryCounts) {
  machine->has_eeprom = false;
  std::uint8_t byte = 0;
  read_memory(machine.get(), 0x4A000, &byte, 1);
  EXPECT_EQ(byte, 0x33);
}

TEST_F(MemoryMap, ReadsStopAtTheEndOfTheMap) {
  std::uint8_t bytes[4] = {9, 9, 9, 9};
  EXPECT_EQ(read_memory(machine.get(), 0x57FFE, bytes, 4), 2u);
  EXPECT_EQ(read_memory(machine.get(), 0x58000, bytes, 4), 0u);
  // 0xFFFFFFFE + 4 wraps to 2 in 32 bits, so a bounds check on that sum would wrongly pass.
  EXPECT_EQ(read_memory(machine.get(), 0xFFFFFFFE, bytes, 4), 0u);
}

TEST_F(MemoryMap, WithoutAMachineTheMapReadsZeros) {
  std::uint8_t bytes[4] = {9, 9, 9, 9};
  EXPECT_EQ(read_memory(nullptr, 0x100, bytes, 4), 4u);
  EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
  EXPECT_EQ(read_memory(nullptr, 0x57FFF, bytes, 4), 1u);
}

TEST(BadgeCache, FileNamesKeepOnlySafeCharacters) {
  struct Case {
    const char* url;
    const char* name;
  };
  // Only the part after the last slash counts. Percent signs, blanks, backslashes and colons drop
  // out while dots stay; an empty, "." or ".." result becomes badge.png.
  for (const Case& c :
       {Case{"https://media.example/Badge/12345.png", "12345.png"},
        Case{"https://media.example/Badge/12345_lock.png", "12345_lock.png"},
        Case{"http://h/Badge/..%2F..%2Fevil.png", "..2F..2Fevil.png"}, Case{"http://h/Badge/a b\\c:d.png", "abcd.png"},
        Case{"http://h/Badge/", "badge.png"}, Case{"http://h/Badge/..", "badge.png"},
        Case{"http://h/Badge/.", "badge.png"}, Case{"no-slash.png", "no-slash.png"}}) {
    EXPECT_EQ(badge_file_name(c.url), c.name) << c.url;
  }
}

TEST(BadgeCache, UrlHashIs64BitFnv1a) {
  EXPECT_EQ(BadgeUrlHash{}(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(BadgeUrlHash{}("a"), 0xaf63dc4c8601ec8cull);
}

}  // namespace
}  // namespace quillmere
