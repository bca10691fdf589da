// The cartridge EEPROM, driven the way a DMA drives it: one 16-bit write of each bit to the window
// between eeprom_dma_begin and eeprom_dma_end, and answers read back one bit per 16-bit read. Also
// the window rules and the SRAM path, with the public save test ROMs when they are present.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/bus.h"
#include "core/save.h"
#include "core/units.h"
#include "core_test_support.h"

namespace quillmere {
namespace {

constexpr u32 window = 0x0D000000;

std::vector<u8> eeprom_rom(size_t size = 0x1000) {
  std::vector<u8> rom(size, 0);
  std::memcpy(rom.data() + 0x200, "EEPROM_V124", 11);
  return rom;
}

// Bits of a command: the two start bits, the address (w bits), optionally 64 data bits, a stop bit.
std::vector<u32> command(bool read, u32 w, u32 address, const u8* data = nullptr) {
  std::vector<u32> bits{1, read ? 1u : 0u};
  for (u32 i = w; i-- > 0;) bits.push_back((address >> i) & 1);
  if (data) {
    for (u32 i = 0; i < 64; ++i) bits.push_back((data[i / 8] >> (7 - i % 8)) & 1);
  }
  bits.push_back(0);
  return bits;
}

class Eeprom : public ::testing::Test {
 protected:
  std::unique_ptr<Machine> m = Machine::create(eeprom_rom(), {});

  // One DMA of `units` halfwords (defaults to the number of bits) carrying the bits.
  void send(const std::vector<u32>& bits, u32 units = 0) {
    eeprom_dma_begin(*m);
    for (u32 b : bits) write16(*m, window, b);
    eeprom_dma_end(*m, units ? units : static_cast<u32>(bits.size()));
  }

  std::vector<u32> read_bits(u32 n) {
    std::vector<u32> out;
    for (u32 i = 0; i < n; ++i) out.push_back(read16(*m, window + 0x100) & 1);
    return out;
  }
};

TEST_F(Eeprom, ReadRequestLengthPicksTheChipSize) {
  struct Case {
    u32 address_bits;
    size_t units;
    u32 size;
  };
  for (Case c : {Case{6, 9, 512}, Case{14, 17, 8192}, Case{6, 9, 512}}) {
    const std::vector<u32> bits = command(true, c.address_bits, 1);
    ASSERT_EQ(bits.size(), c.units);
    send(bits);
    EXPECT_EQ(m->eeprom_size, c.size) << c.units << " units";
    EXPECT_EQ(m->eeprom_read_bit, 0u) << "a read request restarts the answer";
  }
}

TEST_F(Eeprom, WriteCommandsStoreEightBytes) {
  const u8 data[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x80, 0x7F, 0x00};
  struct Case {
    u32 address_bits;
    u32 address;
    size_t units;
    u32 offset;  // where the block lands in save_mem
    u32 size;
  };
  // A 14-bit address keeps its low 10 bits; a 6-bit address all 6.
  for (Case c :
       {Case{14, 0x2C05, 81, 5 * 8, 8192}, Case{14, 0x03FF, 81, 1023 * 8, 8192}, Case{6, 0x3F, 73, 63 * 8, 512}}) {
    const std::vector<u32> bits = command(false, c.address_bits, c.address, data);
    ASSERT_EQ(bits.size(), c.units);
    m->save_dirty = false;
    send(bits);
    EXPECT_EQ(std::memcmp(m->save_mem + c.offset, data, 8), 0) << c.units << " units, address " << c.address;
    EXPECT_EQ(m->save_mem[c.offset + 8], 0xFF) << "the neighbouring block is untouched";
    EXPECT_EQ(m->eeprom_size, c.size);
    EXPECT_TRUE(m->save_dirty);
  }
  // Rewriting the same bytes changes nothing, so nothing needs saving.
  m->save_dirty = false;
  send(command(false, 6, 0x3F, data));
  EXPECT_FALSE(m->save_dirty);
}

TEST_F(Eeprom, MalformedCommandsAreIgnored) {
  const u8 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<u32> good = command(false, 14, 0, data);
  std::vector<u32> oversize = good;
  oversize.push_back(0);  // 82 units: only 81 bits are kept, so units and bits disagree
  std::vector<u32> no_start = command(false, 6, 0, data);
  no_start[0] = 0;
  std::vector<u32> odd_width = command(false, 10, 0, data);  // 77 bits: neither 6 nor 14
  const std::vector<u32> cases[] = {oversize, no_start, odd_width, {1, 1, 0, 0, 0, 0, 0, 0}};
  for (const auto& bits : cases) {
    send(bits);
    EXPECT_EQ(m->save_mem[0], 0xFF) << bits.size() << " units";
    EXPECT_EQ(m->eeprom_size, 8192u) << bits.size() << " units";
    EXPECT_EQ(m->eeprom_bit_count, 0u);
  }
  // A DMA whose unit count differs from the bits that arrived (a stray CPU write before it) too.
  write16(*m, window, 1);
  eeprom_dma_end(*m, 0);
  send(good, 80);
  EXPECT_EQ(m->save_mem[0], 0xFF);
  write16(*m, window, 0);  // a stray bit just before a DMA: the DMA starts a fresh command
  send(good);
  EXPECT_EQ(m->save_mem[0], 1) << "a well-formed command after the noise still works";
}

TEST_F(Eeprom, ReadAnswersFourZerosSixtyFourDataBitsThenOnes) {
  const u8 data[8] = {0xA5, 0x0F, 0xF0, 0x81, 0x42, 0x24, 0x18, 0xFF};
  send(command(false, 14, 77, data));
  EXPECT_EQ(read_bits(3), (std::vector<u32>{1, 1, 1})) << "the chip reads ready when idle";
  send(command(true, 14, 77));
  const std::vector<u32> answer = read_bits(70);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(answer[i], 0u) << "read " << i + 1;
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(answer[4 + i], (data[i / 8] >> (7 - i % 8)) & 1u) << "data bit " << i;
  EXPECT_EQ(answer[68], 1u);
  EXPECT_EQ(answer[69], 1u);
}

TEST_F(Eeprom, WindowDependsOnRomSize) {
  struct Case {
    size_t rom_size;
    bool has_eeprom;
    u32 address;
    bool inside;
  };
  const Case cases[] = {
      {0x1000, true, 0x0D000000, true},     {0x1000, true, 0x0DFFFFFE, true},    {0x1000, true, 0x0C000000, false},
      {0x1000, true, 0x0E000000, false},    {0x1000000, true, 0x0D000000, true}, {0x1000004, true, 0x0D000000, false},
      {0x2000000, true, 0x0DFFFEFE, false}, {0x2000000, true, 0x0DFFFF00, true}, {0x1000, false, 0x0D000000, false},
  };
  for (const Case& c : cases) {
    std::vector<u8> rom = c.has_eeprom ? eeprom_rom(c.rom_size) : std::vector<u8>(c.rom_size, 0);
    auto big = Machine::create(std::move(rom), {});
    EXPECT_EQ(big->has_eeprom, c.has_eeprom);
    EXPECT_EQ(is_eeprom_address(*big, c.address), c.inside) << std::hex << c.rom_size << " " << c.address;
    // The bus agrees: an idle chip reads 1, ROM space reads its (zero) bytes or the halved address.
    const u32 expected = c.inside ? 1u : (c.address & 0x1FFFFFF) < c.rom_size ? 0u : (c.address >> 1) & 0xFFFF;
    if ((c.address >> 24) == 0x0D) {
      EXPECT_EQ(read16(*big, c.address), expected) << std::hex << c.address;
    }
  }
}

TEST_F(Eeprom, OnlyHalfwordWritesCarryBits) {
  eeprom_dma_begin(*m);
  write8(*m, window, 1);
  write32(*m, window, 1);
  EXPECT_EQ(m->eeprom_bit_count, 0u);
  write16(*m, window, 0xFFFE);
  EXPECT_EQ(m->eeprom_bit_count, 1u);
  EXPECT_EQ(m->eeprom_bits[0], 0) << "only bit 0 of the halfword counts";
}

TEST(Sram, EveryWidthStoresOneByteAtItsAddress) {
  // The chip is 8 bits wide: a wider store writes the byte of its address's lane, and nothing else.
  auto m = Machine::create(std::vector<u8>(0x1000, 0), {});
  write32(*m, 0x0E000100, 0x11223344);
  write32(*m, 0x0E000112, 0x11223344);
  write16(*m, 0x0E008205, 0x5566);  // mirrored every 32 KiB
  write8(*m, 0x0E000207, 0x77);
  EXPECT_EQ(m->save_mem[0x100], 0x44);
  EXPECT_EQ(m->save_mem[0x101], 0xFF);
  EXPECT_EQ(m->save_mem[0x112], 0x22);
  EXPECT_EQ(m->save_mem[0x110], 0xFF);
  EXPECT_EQ(m->save_mem[0x205], 0x55);
  EXPECT_EQ(m->save_mem[0x204], 0xFF);
  EXPECT_EQ(m->save_mem[0x207], 0x77);
  EXPECT_EQ(read16(*m, 0x0E000100), 0x4444u);
  EXPECT_EQ(read32(*m, 0x0E000103), 0x44444444u);
  EXPECT_TRUE(m->save_dirty);
  m->save_dirty = false;
  write8(*m, 0x0E000207, 0x77);
  EXPECT_FALSE(m->save_dirty) << "storing the same value is no change";
}

// The public save test ROMs leave the number of their first failed test in r12.
class SaveConformance : public ::testing::TestWithParam<const char*> {};

TEST_P(SaveConformance, LeavesZeroInR12) {
  const auto path = test::testrom_path(GetParam());
  QUILLMERE_NEEDS_TESTROM(path);
  auto m = Machine::create(test::read_bytes(path), {});
  for (int i = 0; i < 300; ++i) m->run_frame();
  ASSERT_EQ(m->io[0] & 7, 4) << "the ROM did not finish: " << m->status_line();
  EXPECT_EQ(m->cpu.r[12], 0u) << "first failed test: " << m->cpu.r[12] << "\n" << m->status_line();
}

INSTANTIATE_TEST_SUITE_P(GbaTests, SaveConformance,
                         ::testing::Values("gba-tests/save/sram.gba", "gba-tests/save/none.gba"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return p.index == 0 ? std::string("Sram") : std::string("None");
                         });

}  // namespace
}  // namespace quillmere
