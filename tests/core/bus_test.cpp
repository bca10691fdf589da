// The memory map, I/O registers and access costs, on machines built from synthetic ROMs.
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory/io.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

// A ROM of `size` bytes whose halfword at offset o holds o / 2 (so ROM data never looks like the
// beyond-the-end pattern by accident, the first word is an ARM `b .`).
std::unique_ptr<Machine> make_machine(std::size_t size = 0x1000) {
  // The size must be at least 4, because the branch word is copied over the start of the image at
  // the end.
  std::vector<u8> rom(size);
  for (std::size_t o = 0; o + 1 < size; o += 2) {
    // Together the two bytes hold the 16-bit complement of o / 2, low byte first: offset 0x100
    // gives 0x0080, inverted to 0xFF7F. Reads past the end of the ROM give the plain address / 2,
    // so the two can't be confused.
    rom[o] = static_cast<u8>(~(o >> 1));
    rom[o + 1] = static_cast<u8>(~(o >> 9));
  }
  const u32 b_self = 0xEAFFFFFE;
  // This has to follow the loop, which would otherwise overwrite the word. The open-bus and Thumb
  // fetch tests depend on this exact value.
  std::memcpy(rom.data(), &b_self, 4);
  return Machine::create(std::move(rom), {});
}

// Cycles charged by one bus call.
template <class F>
u32 cost_of(Machine& m, F&& access) {
  // Bus calls add to this counter, so it is cleared first to leave only the cost of this access.
  m.cpu.step_cycles = 0;
  access();
  return m.cpu.step_cycles;
}

TEST(Bus, MirrorsAcrossRegions) {
  struct Case {
    u32 write;
    u32 read;
  };
  // VRAM is 96 KiB in a 128 KiB window: offsets 0x18000 to 0x1FFFF repeat 0x10000 to 0x17FFF, so
  // 0x0601C000 shows 0x06014000, and the whole window repeats every 0x20000 bytes.
  const Case cases[] = {
      {0x02000000, 0x02040000}, {0x02000010, 0x02FC0010}, {0x03000000, 0x03008000},
      {0x03007FFC, 0x03FFFFFC}, {0x05000000, 0x05000400}, {0x07000000, 0x07000400},
      {0x06010000, 0x06018000}, {0x06000000, 0x06020000}, {0x06014000, 0x0601C000},
  };
  auto m = make_machine();
  u32 value = 0x1111;
  for (const Case& c : cases) {
    write16(*m, c.write, value);
    EXPECT_EQ(read16(*m, c.read), value) << std::hex << c.write << " seen at " << c.read;
    // A new value for each case keeps a leftover from an earlier one from passing. Up to 15 cases
    // fit before the value outgrows a halfword.
    value += 0x1111;
  }
}

TEST(Bus, OpenBusOutsideTheMap) {
  auto m = make_machine();
  cpu_step(*m);  // fetches the word at 0x08000000
  const u32 opcode = 0xEAFFFFFE;
  ASSERT_EQ(m->open_bus, opcode);
  EXPECT_EQ(read32(*m, 0x04000400), opcode);
  // The low address bits choose the lane of the latched word: offset 2 gives the upper halfword
  // 0xEAFF, offset 3 the top byte 0xEA.
  EXPECT_EQ(read16(*m, 0x04000402), opcode >> 16);
  EXPECT_EQ(read8(*m, 0x04000403), opcode >> 24);
  EXPECT_EQ(read32(*m, 0x01000000), opcode);
  EXPECT_EQ(read32(*m, 0x10000000), opcode);
  // The first address after the 16 KiB BIOS is already unmapped.
  EXPECT_EQ(read32(*m, 0x00004000), opcode);
  const std::vector<u8> io_before(m->io, m->io + io_size);
  write32(*m, 0x04000400, 0xFFFFFFFF);
  write16(*m, 0x04000400, 0xFFFF);
  EXPECT_EQ(std::vector<u8>(m->io, m->io + io_size), io_before);
}

TEST(Bus, BiosReadsTheLatchWhenRunningElsewhere) {
  auto m = make_machine();
  // With exec_pc in ROM the address only selects a lane of the latched word, so 0x3FFF, whose low
  // two bits are 3, gives the top byte 0xE1.
  EXPECT_EQ(read32(*m, 0), 0xE129F000u);
  EXPECT_EQ(read16(*m, 2), 0xE129u);
  EXPECT_EQ(read8(*m, 0x3FFF), 0xE1u);
  m->cpu.exec_pc = 0x18;  // executing inside the BIOS: its bytes are visible
  EXPECT_EQ(read32(*m, 0), 0xEAFFFFFEu);
  EXPECT_EQ(read32(*m, 0x18), 0xE92D500Fu);
}

TEST(Bus, ThumbFetchKeepsTheHalfwordTwiceInOpenBus) {
  auto m = make_machine();
  fetch16(*m, 0x08000002);
  EXPECT_EQ(m->open_bus, 0xEAFFEAFFu);
}

TEST(Bus, EightBitWritesToPaletteVramAndOam) {
  auto m = make_machine();
  write8(*m, 0x05000001, 0x12);
  EXPECT_EQ(read16(*m, 0x05000000), 0x1212u);

  struct Case {
    u32 mode;
    u32 addr;
    bool stored;
  };
  // Byte writes are dropped in object VRAM, which starts at offset 0x10000 in mode 0 but at
  // 0x14000 in the bitmap modes. That is why 0x06010001 is stored in mode 4 while 0x06010000 is
  // not in mode 0. A stored byte fills both halves of its halfword.
  const Case cases[] = {
      {0, 0x0600FFFF, true},  {0, 0x06010000, false}, {0, 0x06014000, false}, {3, 0x06013FFF, true},
      {3, 0x06014000, false}, {3, 0x0601C000, false}, {4, 0x06010001, true},  {5, 0x06017FFE, false},
  };
  for (const Case& c : cases) {
    // Clearing first makes a dropped write read back as 0 and not as the 0x5A5A of an earlier
    // case.
    std::memset(m->vram, 0, sizeof m->vram);
    io_set16(*m, reg::dispcnt, c.mode);
    write8(*m, c.addr, 0x5A);
    EXPECT_EQ(read16(*m, c.addr & ~1u), c.stored ? 0x5A5Au : 0u) << "mode " << c.mode << " addr " << std::hex << c.addr;
  }

  write16(*m, 0x07000000, 0x1234);
  write8(*m, 0x07000000, 0xFF);
  EXPECT_EQ(read16(*m, 0x07000000), 0x1234u);
}

TEST(Bus, RomBeyondItsEnd) {
  auto m = make_machine(8 << 20);
  // Past the end, a halfword reads as the low 16 bits of address / 2: 0x08800002 / 2 is
  // 0x04400001, which leaves 0x0001.
  EXPECT_EQ(read16(*m, 0x08800002), 0x0001u);
  EXPECT_EQ(read32(*m, 0x08800000), 0x00010000u);
  EXPECT_EQ(read32(*m, 0x09000010), ((0x09000010u >> 1) & 0xFFFF) | (((0x09000012u >> 1) & 0xFFFF) << 16));
  EXPECT_EQ(read8(*m, 0x08800002), 0x01u);
  EXPECT_EQ(read8(*m, 0x08800003), 0x00u);
  // Inside the ROM, every wait-state mirror reads the image.
  EXPECT_EQ(read16(*m, 0x08000100), read16(*m, 0x0A000100));
  EXPECT_EQ(read16(*m, 0x08000100), read16(*m, 0x0C000100));
  EXPECT_EQ(read16(*m, 0x08000100), static_cast<u32>(static_cast<u16>(~0x80u)));
  write16(*m, 0x08000100, 0);  // ROM ignores writes
  EXPECT_EQ(read16(*m, 0x08000100), static_cast<u32>(static_cast<u16>(~0x80u)));
}

TEST(Bus, SramByteRules) {
  auto m = make_machine();
  write16(*m, 0x0E000000, 0xABCD);
  EXPECT_EQ(m->save_mem[0], 0xCD);
  EXPECT_TRUE(m->save_dirty);
  // The 8-bit chip takes the byte lane its address selects from a wider store.
  write16(*m, 0x0E000003, 0x1234);
  EXPECT_EQ(m->save_mem[3], 0x12);
  EXPECT_EQ(m->save_mem[2], 0xFF);
  EXPECT_EQ(read8(*m, 0x0E000000), 0xCDu);
  // Wide reads align the address first and then repeat a single byte, so the halfword at 1 and the
  // word at 3 both come from byte 0, even though byte 3 now holds 0x12.
  EXPECT_EQ(read16(*m, 0x0E000001), 0xCDCDu);
  EXPECT_EQ(read32(*m, 0x0E000003), 0xCDCDCDCDu);
  EXPECT_EQ(read8(*m, 0x0E008000), 0xCDu);  // 32 KiB mirrored
  m->save_dirty = false;
  write8(*m, 0x0E000000, 0xCD);
  EXPECT_FALSE(m->save_dirty) << "storing the same byte is not a change";
  write32(*m, 0x0F000004, 0x12345678);
  EXPECT_EQ(m->save_mem[4], 0x78);
  EXPECT_TRUE(m->save_dirty);
}

TEST(Bus, TimerReloadByteWrite) {
  auto m = make_machine();
  write16(*m, 0x04000100, 0x1234);
  EXPECT_EQ(m->timer[0].reload, 0x1234u);
  // The counter is set by hand to a value unlike any reload, so the checks below can tell which of
  // the two a read or write reached.
  m->timer[0].counter = 0x7777;
  // Only the upper byte of the reload changes, turning 0x1234 into 0x4034.
  write8(*m, 0x04000101, 0x40);
  EXPECT_EQ(m->timer[0].reload, 0x4034u);
  EXPECT_EQ(m->timer[0].counter, 0x7777u) << "the running counter is untouched";
  EXPECT_EQ(read16(*m, 0x04000100), 0x7777u) << "TMxCNT_L reads the counter";
  // Only bits 0 to 2, 6 and 7 of the control register are kept, hence 0xC7. Bit 7 going from 0 to
  // 1 is what copies the reload into the counter.
  write16(*m, 0x04000102, 0xFFFF);
  EXPECT_EQ(read16(*m, 0x04000102), 0xC7u);
  EXPECT_EQ(m->timer[0].counter, 0x4034u) << "enabling loads the reload";
}

TEST(Bus, WaitcntStoresMaskedValueAndRecomputesCosts) {
  auto m = make_machine();
  write16(*m, 0x04000204, 0xFFFF);
  EXPECT_EQ(read16(*m, 0x04000204), 0x5FFFu);
  EXPECT_EQ(m->wait_n[0x8], 9u);
  EXPECT_EQ(m->wait_s[0x8], 1u);  // prefetch
  EXPECT_EQ(m->wait_n[0xE], 9u);

  // Bits 2 and 4 select 3 first-access and 1 sequential wait states for the first ROM window. Each
  // cost is the wait states plus one cycle, giving 4 and 2; the other two windows keep their
  // default sequential costs of 4 + 1 and 8 + 1.
  write16(*m, 0x04000204, 0x0014);
  EXPECT_EQ(m->wait_n[0x8], 4u);
  EXPECT_EQ(m->wait_s[0x8], 2u);
  EXPECT_EQ(m->wait_s[0xA], 5u);
  EXPECT_EQ(m->wait_s[0xC], 9u);
}

TEST(Bus, HaltcntByteWriteHalts) {
  auto m = make_machine();
  write8(*m, 0x04000301, 0x00);
  EXPECT_TRUE(m->halted);
  m->halted = false;
  // The halfword covers both registers: the low byte 1 goes to POSTFLG and the high byte 0 to
  // HALTCNT, which halts again.
  write16(*m, 0x04000300, 0x0001);
  EXPECT_TRUE(m->halted);
  EXPECT_EQ(m->io[reg::postflg], 1);
}

TEST(Bus, InterruptAndStatusRegisters) {
  auto m = make_machine();
  io_set16(*m, reg::if_, 0x0005);
  // Writing a 1 to IF acknowledges that interrupt and a 0 leaves it pending, so 5 becomes 4 here
  // and the byte write of 4 then clears the rest.
  write16(*m, 0x04000202, 0x0001);
  EXPECT_EQ(read16(*m, 0x04000202), 0x0004u);
  write8(*m, 0x04000202, 0x04);
  EXPECT_EQ(read16(*m, 0x04000202), 0u);
  write16(*m, 0x04000208, 0xFFFF);
  EXPECT_EQ(read16(*m, 0x04000208), 1u);

  m->vcount = 161;
  m->in_hblank = true;
  write16(*m, 0x04000004, 0xA1FF);  // VCount setting 0xA1 = 161
  // The low three bits are live status (VBlank, HBlank and VCount match, all true here) and ignore
  // the write. Bits 6 and 7 read 0, so 0xFF comes back as 0x38 plus 0x7.
  EXPECT_EQ(read16(*m, 0x04000004), 0xA138u | 0x7u);
  EXPECT_EQ(read16(*m, 0x04000006), 161u);
  write16(*m, 0x04000006, 5);
  EXPECT_EQ(read16(*m, 0x04000006), 161u);

  m->keys = 0x0009;  // A and Start
  // Key bits are active low: 0x3FF with bits 0 and 3 cleared is 0x3F6.
  EXPECT_EQ(read16(*m, 0x04000130), 0x3F6u);

  write32(*m, 0x040000B0, 0x08000000);  // DMA0SAD reads 0
  EXPECT_EQ(read32(*m, 0x040000B0), 0u);
  write16(*m, 0x040000BA, 0x0400);
  EXPECT_EQ(m->dma[0].control, 0x0400u);
  EXPECT_EQ(read16(*m, 0x040000BA), 0x0400u);
}

TEST(Bus, AccessCostsAtPowerOn) {
  struct Case {
    const char* what;
    u32 addr;
    int width;
    u32 cycles;
  };
  // ROM has a 16-bit bus, so a word costs a first access plus a sequential one: 5 + 3 = 8 in the
  // first window and 5 + 9 = 14 in the third.
  const Case cases[] = {
      {"EWRAM 8-bit", 0x02000000, 8, 3},  {"EWRAM 32-bit", 0x02000000, 32, 6},    {"IWRAM 32-bit", 0x03000000, 32, 1},
      {"I/O 32-bit", 0x04000000, 32, 1},  {"VRAM 32-bit", 0x06000000, 32, 2},     {"ROM 16-bit", 0x08000000, 16, 5},
      {"ROM 32-bit", 0x08000000, 32, 8},  {"ROM WS2 32-bit", 0x0C000000, 32, 14}, {"SRAM 32-bit", 0x0E000000, 32, 10},
      {"BIOS 32-bit", 0x00000000, 32, 1}, {"unmapped 32-bit", 0x10000000, 32, 1},
  };
  auto m = make_machine();
  for (const Case& c : cases) {
    const u32 cycles = cost_of(*m, [&] {
      if (c.width == 8) read8(*m, c.addr);
      else if (c.width == 16) read16(*m, c.addr);
      else read32(*m, c.addr);
    });
    EXPECT_EQ(cycles, c.cycles) << c.what;
  }
  // Fetches are charged as sequential, so a word from ROM costs 3 + 3 where the data read above
  // costs 5 + 3.
  EXPECT_EQ(cost_of(*m, [&] { fetch32(*m, 0x08000000); }), 6u);
  EXPECT_EQ(cost_of(*m, [&] { fetch16(*m, 0x08000000); }), 3u);
  EXPECT_EQ(cost_of(*m, [&] { fetch32(*m, 0x03000000); }), 1u);
  EXPECT_EQ(cost_of(*m, [&] { write32(*m, 0x02000000, 0); }), 6u);
}

TEST(Machine, CreateAndReset) {
  std::vector<u8> rom(0x400);
  // The save type is found by searching the image for this marker, so it must be in place before
  // the machine is created.
  std::memcpy(rom.data() + 0x200, "EEPROM_V124", 11);
  auto m = Machine::create(std::move(rom), {});
  EXPECT_TRUE(m->has_eeprom);
  EXPECT_EQ(m->eeprom_size, 8192u);
  EXPECT_EQ(io_get16(*m, reg::dispcnt), 0x0080u);
  EXPECT_EQ(io_get16(*m, reg::bg2pa), 0x0100u);
  EXPECT_EQ(io_get16(*m, reg::soundbias), 0x0200u);
  EXPECT_EQ(m->io[reg::postflg], 1);
  EXPECT_EQ(m->cpu.exec_pc, 0x08000000u);
  EXPECT_EQ(m->cpu.cpsr, 0x1Fu);
  EXPECT_EQ(m->cpu.r[13], 0x03007F00u);
  EXPECT_EQ(m->cpu.bank_sp[2], 0x03007FA0u);
  EXPECT_EQ(m->cpu.bank_sp[3], 0x03007FE0u);
  EXPECT_EQ(m->wait_n[8], 5u);
  EXPECT_EQ(m->wait_s[0xC], 9u);
  EXPECT_EQ(read16(*m, 0x0D000000), 1u) << "EEPROM window answers ready";
  // Searching with rfind from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(m->status_line().rfind("pc=08000000 cpsr=0000001F A r0=00000000", 0), 0u) << m->status_line();
}

TEST(Machine, RealBiosBootStartsAtZero) {
  auto m = make_machine();
  // The zeroed image and both flags must be set before the reset, which picks the start address
  // and mode from them. Zeros also expose the stub, whose byte at 0x18 would be 0x0F.
  std::memset(m->bios, 0, sizeof m->bios);
  m->bios_installed = true;
  m->boot_bios = true;
  m->reset();
  EXPECT_EQ(m->cpu.exec_pc, 0u);
  EXPECT_EQ(m->cpu.cpsr, 0xD3u);
  EXPECT_EQ(m->io[reg::postflg], 0);
  EXPECT_EQ(m->bios_latch, 0u);
  EXPECT_EQ(m->bios[0x18], 0) << "an installed BIOS is not overwritten by the stub";
}

TEST(Machine, SwiEntersTheRealBios) {
  auto m = make_machine();
  m->bios_installed = true;
  const u32 swi = 0xEF050000;  // swi 0x05
  // The instruction goes in the second word, so the return address in r14 should be 0x08000008.
  std::memcpy(m->rom.data() + 4, &swi, 4);
  m->cpu.exec_pc = 0x08000004;
  m->cpu.cpsr = 0x3000001F;
  cpu_step(*m);
  EXPECT_EQ(m->cpu.exec_pc, 0x08u);
  EXPECT_EQ(m->cpu.cpsr, 0x30000093u) << "Supervisor, I set, F as it was";
  EXPECT_EQ(m->cpu.spsr[3], 0x3000001Fu);
  EXPECT_EQ(m->cpu.r[14], 0x08000008u);
  EXPECT_EQ(m->cpu.step_cycles, 6u + 1u + 1u);  // ROM fetch, then N + S of region 0
}

}  // namespace
}  // namespace quillmere::test
