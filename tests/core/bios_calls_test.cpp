// The built-in BIOS calls other than decompression: arithmetic, copies, waits, resets and the line
// printed for calls it does not know.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/bios/bios.h"
#include "core/memory/io.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

// An ARM branch counts its offset from two instructions ahead, so the -2 words encoded here lead
// back to the branch itself: the CPU loops in place forever.
constexpr u32 branch_to_self = 0xEAFFFFFE;

// Most tests below never step the CPU. They fill registers and memory by hand, call bios_call
// directly and look at what it left behind.
std::unique_ptr<Machine> idle_machine() { return machine_with_code({branch_to_self}); }

// Operands and results are kept as raw register bits, so negative numbers appear in two's
// complement.
struct DivCase {
  const char* name;
  u32 swi;
  u32 r0, r1;
  u32 quotient, remainder, abs_quotient;
};

class Division : public ::testing::TestWithParam<DivCase> {};

// Division truncates toward zero and the remainder takes the numerator's sign: -7 / 2 leaves -3 in
// r0, -1 in r1 and 3 in r3.
TEST_P(Division, LeavesQuotientRemainderAndAbsoluteQuotient) {
  const DivCase& c = GetParam();
  auto m = idle_machine();
  m->cpu.r[0] = c.r0;
  m->cpu.r[1] = c.r1;
  EXPECT_TRUE(bios_call(*m, c.swi));
  EXPECT_EQ(m->cpu.r[0], c.quotient);
  EXPECT_EQ(m->cpu.r[1], c.remainder);
  EXPECT_EQ(m->cpu.r[3], c.abs_quotient);
}

// Unsigned subtraction wraps, so neg(7) is 0xFFFFFFF9. A plain -7 would be a narrowing conversion
// inside the braces of a DivCase and would not compile.
constexpr u32 neg(u32 v) { return 0u - v; }

// Dividing by zero must return rather than hang or trap: the quotient is 1 with the numerator's
// sign and the remainder is the numerator, so -5 / 0 gives -1 and -5. 0x80000000 / -1 is 2^31,
// which no s32 holds; the expected quotient wraps to 0x80000000, and its absolute value has the
// same bits. Host signed division would overflow on that pair.
INSTANTIATE_TEST_SUITE_P(Bios, Division,
                         ::testing::Values(DivCase{"Plain", 6, 100, 7, 14, 2, 14},
                                           DivCase{"NegativeNumerator", 6, neg(7), 2, neg(3), neg(1), 3},
                                           DivCase{"NegativeDenominator", 6, 7, neg(2), neg(3), 1, 3},
                                           DivCase{"ByZeroNegative", 6, neg(5), 0, neg(1), neg(5), 1},
                                           DivCase{"ByZeroPositive", 6, 5, 0, 1, 5, 1},
                                           DivCase{"MostNegativeByMinusOne", 6, 0x80000000, neg(1), 0x80000000, 0,
                                                   0x80000000},
                                           // DivArm takes the denominator in r0.
                                           DivCase{"DivArmSwapsOperands", 7, 7, 100, 14, 2, 14}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

class SquareRoot : public ::testing::TestWithParam<std::pair<u32, u32>> {};

TEST_P(SquareRoot, IsTheFloor) {
  auto m = idle_machine();
  m->cpu.r[0] = GetParam().first;
  bios_call(*m, 8);
  EXPECT_EQ(m->cpu.r[0], GetParam().second);
}

// 0xFFFF squared is 0xFFFE0001, so that input gives 0xFFFF and the one below it must give 0xFFFE.
// A single-precision root would round the latter up to 65535. The largest input still gives 65535,
// as 0x10000 squared needs 33 bits.
INSTANTIATE_TEST_SUITE_P(Bios, SquareRoot,
                         ::testing::Values(std::pair<u32, u32>{0, 0}, std::pair<u32, u32>{15, 3},
                                           std::pair<u32, u32>{16, 4}, std::pair<u32, u32>{0xFFFE0001, 0xFFFF},
                                           std::pair<u32, u32>{0xFFFE0000, 0xFFFE},
                                           std::pair<u32, u32>{0xFFFFFFFF, 65535}));

class ArcTan2 : public ::testing::TestWithParam<std::pair<int, int>> {};

// The polynomial is an approximation: it must stay within a few units of 0x10000 per turn.
TEST_P(ArcTan2, FollowsTheAngleAroundTheCircle) {
  const auto [x, y] = GetParam();
  auto m = idle_machine();
  m->cpu.r[0] = static_cast<u32>(x);
  m->cpu.r[1] = static_cast<u32>(y);
  bios_call(*m, 0x0A);
  // atan2 gives radians from -pi to pi; the BIOS counts 0x10000 per turn from 0 upward. For (0,
  // -100) this is -16384, which the next line moves up a turn to 49152 (0xC000).
  double expected = std::atan2(y, x) / (2 * std::numbers::pi) * 65536.0;
  if (expected < 0) expected += 65536.0;
  double got = m->cpu.r[0];
  // 0 and 0x10000 are the same direction, so a small result for an angle just under a full turn is
  // compared as one turn more.
  if (expected > 65535.5 && got < 100) got += 65536.0;
  EXPECT_NEAR(got, expected, 8.0) << "x=" << x << " y=" << y;
  // The tolerance alone would accept a value slightly above 0xFFFF near the full turn; the result
  // has to fit 16 bits.
  EXPECT_LE(m->cpu.r[0], 0xFFFFu);
}

// Besides the four axes, each quadrant has a point where x is the longer side and one where y is,
// so code that swaps the operands to keep the ratio below 1 is tried both ways.
INSTANTIATE_TEST_SUITE_P(Bios, ArcTan2,
                         ::testing::Values(std::pair{100, 0}, std::pair{0, 100}, std::pair{-100, 0}, std::pair{0, -100},
                                           std::pair{100, 100}, std::pair{30, 100}, std::pair{-100, 30},
                                           std::pair{-30, 100}, std::pair{-100, -30}, std::pair{-30, -100},
                                           std::pair{30, -100}, std::pair{100, -30}, std::pair{0x4000, 0x1000}));

TEST(Bios, ArcTanOfOneIsAnEighthTurn) {
  auto m = idle_machine();
  m->cpu.r[0] = 0x4000;  // tan = 1.0 in 1.14 fixed point
  bios_call(*m, 0x09);
  // An eighth of 0x10000 is 0x2000. The register is read as signed because an arctangent can be
  // negative.
  EXPECT_NEAR(static_cast<double>(static_cast<s32>(m->cpu.r[0])), 0x2000, 8.0);
}

// In the control word the low bits count units, bit 24 asks for a fill and bit 26 makes CpuSet
// (0x0B) use words instead of halfwords. CpuFastSet (0x0C) works in words regardless.
struct CopyCase {
  const char* name;
  u32 swi;
  u32 src;
  u32 control;
  u32 words_written;  // destination words that changed from 0
  bool filled;        // every written unit equals the first source unit
};

class CpuSetTable : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CpuSetTable, CopiesOrFillsTheUnits) {
  const CopyCase& c = GetParam();
  auto m = idle_machine();
  // No source word is zero, so a written destination word can be told from untouched memory, and
  // each word differs, so a fill can be told from a copy.
  for (u32 i = 0; i < 64; ++i) set32(m->ewram + 4 * i, 0x11110000u + i + 1);
  m->cpu.r[0] = c.src;
  m->cpu.r[1] = 0x02001000;
  m->cpu.r[2] = c.control;
  bios_call(*m, c.swi);
  u32 written = 0;
  // The scan covers 64 words although no case writes more than 16, so a call that runs past its
  // count is noticed.
  for (u32 i = 0; i < 64; ++i) {
    const u32 got = get32(m->ewram + 0x1000 + 4 * i);
    if (got == 0) continue;
    ++written;
    if (c.filled) {
      EXPECT_EQ(got, 0x11110001u) << i;
    }
  }
  EXPECT_EQ(written, c.words_written);
  // The second word shows that the source advanced from its aligned start: with source 0x02000003
  // it must still be 0x11110002.
  if (c.words_written && !c.filled) {
    EXPECT_EQ(get32(m->ewram + 0x1004), 0x11110002u);
  }
}

// Six halfwords make three words. The fast call works in blocks of eight words, so 3 becomes 8 and
// 9 becomes 16. Sources in the BIOS area leave the destination untouched.
INSTANTIATE_TEST_SUITE_P(
    Bios, CpuSetTable,
    ::testing::Values(CopyCase{"FromTheBiosAreaRefused", 0x0B, 0x00000100, (1u << 26) | 4, 0, false},
                      CopyCase{"FastFromTheBiosAreaRefused", 0x0C, 0x00000100, 8, 0, false},
                      CopyCase{"HalfwordCopy", 0x0B, 0x02000000, 6, 3, false},
                      CopyCase{"WordCopy", 0x0B, 0x02000000, (1u << 26) | 5, 5, false},
                      CopyCase{"WordFill", 0x0B, 0x02000000, (1u << 26) | (1u << 24) | 7, 7, true},
                      CopyCase{"MisalignedSourceIsAligned", 0x0B, 0x02000003, (1u << 26) | 2, 2, false},
                      CopyCase{"FastRoundsUpToEight", 0x0C, 0x02000000, 3, 8, false},
                      CopyCase{"FastFillRoundsUp", 0x0C, 0x02000000, (1u << 24) | 9, 16, true},
                      CopyCase{"CountZero", 0x0B, 0x02000000, 1u << 26, 0, false}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// For SWI 4, r0 = 1 asks to discard old flags and r1 is the mask of interrupts waited for. SWI 5
// brings its own arguments, so its rows leave both at 0 and still wait for bit 0.
struct WaitCase {
  const char* name;
  u32 swi;
  u32 r0, r1;
  bool repeating;  // the SWI runs again after an interrupt
  u16 flags_before;
  bool finished;
  u16 flags_after;
};

class InterruptWait : public ::testing::TestWithParam<WaitCase> {};

// bios_call returns false while the wait goes on. It then leaves the CPU halted with intr_wait
// set, which marks the next run of the same SWI as a repeat. Interrupts must be enabled in either
// case, or nothing could end the halt.
TEST_P(InterruptWait, ChecksTheHandlersFlags) {
  const WaitCase& c = GetParam();
  auto m = idle_machine();
  m->cpu.r[0] = c.r0;
  m->cpu.r[1] = c.r1;
  m->cpu.intr_wait = c.repeating;
  // This is 0x03007FF8, where the game's own interrupt handler records what it has served; the
  // call does not look at the hardware's request flags.
  set16(m->iwram + 0x7FF8, c.flags_before);
  EXPECT_EQ(bios_call(*m, c.swi), c.finished);
  EXPECT_EQ(get16(m->iwram + 0x7FF8), c.flags_after);
  EXPECT_EQ(m->halted, !c.finished);
  EXPECT_EQ(m->cpu.intr_wait, !c.finished);
  EXPECT_EQ(io_get16(*m, reg::ime), 1);
}

// Only the awaited bits are consumed: flags 0x0005 with mask 0x0004 finish at once and leave
// 0x0001. In the last row r0 asks for a discard, but the call is a repeat, so the flag set by the
// handler counts and is cleared.
INSTANTIATE_TEST_SUITE_P(
    Bios, InterruptWait,
    ::testing::Values(
        // A VBlank flag left from before the call is discarded: the game waits for the next VBlank.
        WaitCase{"VBlankDiscardsAnOldFlag", 5, 0, 0, false, 0x0001, false, 0x0000},
        WaitCase{"VBlankAfterTheInterrupt", 5, 0, 0, true, 0x0003, true, 0x0002},
        WaitCase{"KeepOldFlagsFinishesAtOnce", 4, 0, 0x0004, false, 0x0005, true, 0x0001},
        WaitCase{"OtherFlagsDoNotEndTheWait", 4, 0, 0x0004, false, 0x0003, false, 0x0003},
        WaitCase{"DiscardOnlyOnTheFirstCall", 4, 1, 0x0004, true, 0x0004, true, 0x0000}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

struct ResetCase {
  const char* name;
  u8 return_flag;  // byte at 0x03007FFA
  u32 target;
};

class SoftReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(SoftReset, RestartsInSystemModeAtTheChosenAddress) {
  const ResetCase& c = GetParam();
  auto m = idle_machine();
  m->cpu.r[5] = 55;
  // The flag lies inside the memory that the call clears, so it has to be read before the
  // clearing.
  m->iwram[0x7FFA] = c.return_flag;
  m->iwram[0x7E00] = 0xAB;
  // A wait left pending would make the restarted program's first wait look like a repeat and skip
  // its discard.
  m->cpu.intr_wait = true;
  bios_call(*m, 0);
  EXPECT_EQ(m->cpu.next_pc, c.target);  // where the CPU continues when the SWI's step ends
  // 0x1F is System mode in ARM state with both interrupt masks and all condition flags clear.
  EXPECT_EQ(m->cpu.cpsr, 0x1Fu);
  EXPECT_EQ(m->cpu.r[13], 0x03007F00u);
  EXPECT_EQ(m->cpu.r[5], 0u);
  // Each mode has its own stack at the top of IWRAM: supervisor at 0x03007FE0, IRQ at 0x03007FA0.
  EXPECT_EQ(m->cpu.bank_sp[3], 0x03007FE0u);
  EXPECT_EQ(m->cpu.bank_sp[2], 0x03007FA0u);
  // 0x7E00 is the first of the 0x200 bytes cleared at the end of IWRAM.
  EXPECT_EQ(m->iwram[0x7E00], 0);
  EXPECT_EQ(m->iwram[0x7FFA], 0);
  EXPECT_FALSE(m->cpu.intr_wait);
}

INSTANTIATE_TEST_SUITE_P(Bios, SoftReset,
                         ::testing::Values(ResetCase{"ToTheCartridge", 0, 0x08000000},
                                           ResetCase{"ToWorkRam", 1, 0x02000000}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(Bios, RegisterRamResetClearsWhatItsFlagsName) {
  auto m = idle_machine();
  // One marked byte per area shows which were cleared; 0x7FF0 lies in the last 0x200 bytes of
  // IWRAM, which this call spares.
  m->ewram[5] = m->iwram[5] = m->iwram[0x7FF0] = m->palette[5] = m->vram[5] = m->oam[5] = 1;
  m->io[0x120] = 1;  // serial registers: their flag is not given
  write16(*m, 0x04000000, 0x0403);
  write16(*m, 0x04000020, 0x0200);
  write16(*m, 0x04000204, 0x4317);
  // 0x8B sets bits 0, 1, 3 and 7. Palette (bit 2), OAM (bit 4) and serial registers (bit 5) are
  // left out and must keep their marks.
  m->cpu.r[0] = 0x8B;  // EWRAM, IWRAM, VRAM, registers
  bios_call(*m, 1);
  EXPECT_EQ(m->ewram[5], 0);
  EXPECT_EQ(m->iwram[5], 0);
  EXPECT_EQ(m->iwram[0x7FF0], 1) << "the stacks and the interrupt vector survive";
  EXPECT_EQ(m->palette[5], 1);
  EXPECT_EQ(m->vram[5], 0);
  EXPECT_EQ(m->oam[5], 1);
  EXPECT_EQ(m->io[0x120], 1);
  // Not every register resets to zero: the display control ends with forced blank set, and the
  // affine scale at 0x20 ends at 1.0 (0x0100).
  EXPECT_EQ(io_get16(*m, 0), 0x0080);
  EXPECT_EQ(io_get16(*m, 0x204), 0);
  // 0x4317 gives the cartridge 3 wait states on a first access, 4 cycles in all; zero gives 4
  // waits and 5 cycles. A table left from the old value would show 4.
  EXPECT_EQ(m->wait_n[8], 5u) << "WAITCNT decoded again";
  EXPECT_EQ(io_get16(*m, 0x20), 0x0100);
}

// Scales and matrix entries are 8.8 fixed point (0x100 is 1.0), and the angle has 0x10000 per
// turn.
struct AffineCase {
  const char* name;
  s16 scale_x, scale_y;
  u16 angle;
  s16 pa, pb, pc, pd;
};

class AffineSet : public ::testing::TestWithParam<AffineCase> {};

TEST_P(AffineSet, BuildsTheRotationScaleMatrix) {
  const AffineCase& c = GetParam();
  auto m = idle_machine();
  // BgAffineSet: origin (16.0, 8.0), screen point (8, 4).
  const u32 src = 0x02000000;
  write32(*m, src, 16 << 8);
  write32(*m, src + 4, 8 << 8);
  write16(*m, src + 8, 8);
  write16(*m, src + 10, 4);
  write16(*m, src + 12, static_cast<u16>(c.scale_x));
  write16(*m, src + 14, static_cast<u16>(c.scale_y));
  write16(*m, src + 16, c.angle);
  m->cpu.r[0] = src;
  m->cpu.r[1] = 0x02001000;
  m->cpu.r[2] = 1;
  bios_call(*m, 0x0E);
  EXPECT_EQ(static_cast<s16>(read16(*m, 0x02001000)), c.pa);
  EXPECT_EQ(static_cast<s16>(read16(*m, 0x02001002)), c.pb);
  EXPECT_EQ(static_cast<s16>(read16(*m, 0x02001004)), c.pc);
  EXPECT_EQ(static_cast<s16>(read16(*m, 0x02001006)), c.pd);
  // The start point maps screen (8, 4) onto the origin.
  const double start_x = (16 * 256 - (c.pa * 8 + c.pb * 4));
  // With the identity matrix the start is 4096 - 256 x 8 = 2048 and 2048 - 256 x 4 = 1024, or
  // (8.0, 4.0). The quarter turn gives 5120 and 0.
  const double start_y = (8 * 256 - (c.pd * 4 + c.pc * 8));
  EXPECT_NEAR(static_cast<s32>(read32(*m, 0x02001008)), start_x, 2.0);
  EXPECT_NEAR(static_cast<s32>(read32(*m, 0x0200100C)), start_y, 2.0);

  // ObjAffineSet writes the same matrix with a stride, here the OAM layout of 8 bytes.
  write16(*m, 0x02000100, static_cast<u16>(c.scale_x));
  write16(*m, 0x02000102, static_cast<u16>(c.scale_y));
  write16(*m, 0x02000104, c.angle);
  m->cpu.r[0] = 0x02000100;
  // The matrix entries fill the last halfword of four consecutive OAM entries, hence the start at
  // offset 6 and the stride of 8 in r3.
  m->cpu.r[1] = 0x07000006;
  m->cpu.r[2] = 1;
  m->cpu.r[3] = 8;
  bios_call(*m, 0x0F);
  EXPECT_EQ(static_cast<s16>(read16(*m, 0x07000006)), c.pa);
  EXPECT_EQ(static_cast<s16>(read16(*m, 0x0700000E)), c.pb);
  EXPECT_EQ(static_cast<s16>(read16(*m, 0x07000016)), c.pc);
  EXPECT_EQ(static_cast<s16>(read16(*m, 0x0700001E)), c.pd);
}

// pa and pb take the horizontal scale, pc and pd the vertical one. A quarter turn has cosine 0 and
// sine 1, which leaves pb = -1.0 and pc = 1.0.
INSTANTIATE_TEST_SUITE_P(Bios, AffineSet,
                         ::testing::Values(AffineCase{"Identity", 0x100, 0x100, 0, 0x100, 0, 0, 0x100},
                                           AffineCase{"DoubleWidthHalfHeight", 0x200, 0x80, 0, 0x200, 0, 0, 0x80},
                                           AffineCase{"QuarterTurn", 0x100, 0x100, 0x4000, 0, -0x100, 0x100, 0},
                                           AffineCase{"HalfTurn", 0x100, 0x100, 0x8000, -0x100, 0, 0, -0x100}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A damaged entry count must not stall the frame: the calls stop after as many entries as work RAM
// could hold. The sources lie in IWRAM, whose 32 KiB mirror makes entry 0 recur, so every entry that
// lands on entry 0's place again writes the same identity matrix.
TEST(Bios, AffineSetsStopAtAnImpossibleCount) {
  // The scales sit 12 bytes into a BgAffineSet entry, after the origin and screen point, but open
  // an ObjAffineSet entry. The angle is not written, so the test relies on fresh IWRAM being zero.
  struct Case {
    u32 swi, scale_offset;
  };
  for (const Case c : {Case{0x0E, 12}, Case{0x0F, 0}}) {
    auto m = idle_machine();
    write16(*m, 0x03000000 + c.scale_offset, 0x100);
    write16(*m, 0x03000000 + c.scale_offset + 2, 0x100);
    m->cpu.r[0] = 0x03000000;
    m->cpu.r[1] = 0x02000000;
    m->cpu.r[2] = 0xFFFFFFFF;
    // With stride 2 an ObjAffineSet matrix takes 8 bytes. Entry 32768 would wrap to the start of
    // the 256 KiB EWRAM, and its source, 8 x 32768 bytes on, mirrors entry 0. For BgAffineSet the
    // same happens at entry 16384, with 16 bytes written and 20 read per entry.
    m->cpu.r[3] = 2;
    bios_call(*m, c.swi);
    EXPECT_EQ(read16(*m, 0x02000000), 0x100u) << "SWI " << c.swi;
  }
}

struct UnpackCase {
  const char* name;
  u8 src_width, dst_width;
  u32 offset;
  u32 first_word;
};

class BitUnPack : public ::testing::TestWithParam<UnpackCase> {};

// Fields are taken from the lowest bit up and packed the same way. 0xB1 yields 1, 0, 0, 0, 1, 1,
// 0, 1; with offset 1 the ones become 2 and the zeros stay, giving 0x20220002.
TEST_P(BitUnPack, WidensEachField) {
  const UnpackCase& c = GetParam();
  auto m = idle_machine();
  write8(*m, 0x02000000, 0xB1);  // 1011 0001
  // Widening 4 bits to 8 needs two source bytes to fill the one output word that is checked.
  write8(*m, 0x02000001, 0x00);
  write16(*m, 0x02000100, 2);
  write8(*m, 0x02000102, c.src_width);
  write8(*m, 0x02000103, c.dst_width);
  write32(*m, 0x02000104, c.offset);
  m->cpu.r[0] = 0x02000000;
  m->cpu.r[1] = 0x02001000;
  m->cpu.r[2] = 0x02000100;
  bios_call(*m, 0x10);
  EXPECT_EQ(read32(*m, 0x02001000), c.first_word);
}

// Bit 31 of the offset is a switch, not part of the number: it adds the offset to zero fields too,
// so each 0 becomes 1 and the word 0x21221112.
INSTANTIATE_TEST_SUITE_P(Bios, BitUnPack,
                         ::testing::Values(UnpackCase{"OneToFourWithOffset", 1, 4, 1, 0x20220002},
                                           UnpackCase{"OffsetAlsoForZeros", 1, 4, 0x80000001, 0x21221112},
                                           UnpackCase{"FourToEight", 4, 8, 0, 0x0000000B01},
                                           UnpackCase{"EightToThirtyTwo", 8, 32, 0x10, 0xC1},
                                           UnpackCase{"BadSourceWidthDoesNothing", 9, 8, 0, 0}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The base frequency is the second word of the wave data and belongs to key 180. Each 12 keys
// lower halve it, so key 156 gives a quarter.
TEST(Bios, MidiKeyToFreqHalvesPerOctave) {
  auto m = idle_machine();
  write32(*m, 0x02000004, 0x80000000);
  for (const auto& [key, expected] :
       {std::pair{180u, 0x80000000u}, std::pair{168u, 0x40000000u}, std::pair{156u, 0x20000000u}}) {
    m->cpu.r[0] = 0x02000000;
    m->cpu.r[1] = key;
    m->cpu.r[2] = 0;
    bios_call(*m, 0x1F);
    EXPECT_EQ(m->cpu.r[0], expected) << key;
  }
}

// Only bits 1-9 change: 0xC3FF becomes 0xC201 with the level at 0x200, then 0xC001 with it at 0.
// The upper bits and bit 0 keep their values.
TEST(Bios, SoundBiasSetsOrClearsTheLevel) {
  auto m = idle_machine();
  write16(*m, 0x04000088, 0xC3FF);
  m->cpu.r[0] = 1;
  bios_call(*m, 0x19);
  EXPECT_EQ(io_get16(*m, reg::soundbias), 0xC201);
  m->cpu.r[0] = 0;
  bios_call(*m, 0x19);
  EXPECT_EQ(io_get16(*m, reg::soundbias), 0xC001);
}

struct UnknownCase {
  const char* name;
  bool verbose;
  const char* line;
};

class UnknownSwi : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownSwi, IsSkippedAndReportedOnlyWhenVerbose) {
  const UnknownCase& c = GetParam();
  // In ARM state the call number is in bits 16-23 of the SWI, so 0xEF2A0000 asks for 0x2A.
  auto m = machine_with_code({0xEF2A0000, 0xE3A01001, branch_to_self});  // swi 0x2A; mov r1, #1
  m->verbose = c.verbose;
  ::testing::internal::CaptureStderr();
  // Here the CPU really steps: the first step takes the SWI and the second must reach the mov
  // behind it.
  cpu_step(*m);
  cpu_step(*m);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  EXPECT_EQ(m->cpu.r[1], 1u) << "execution continues after the SWI";
  // Even a skipped call leaves the opcode that reads of the BIOS area return after a SWI.
  EXPECT_EQ(m->bios_latch, 0xE3A02004u);
}

// The address printed is that of the SWI itself, not of the next instruction. The quiet row
// expects an empty capture, so any output at all fails it.
INSTANTIATE_TEST_SUITE_P(Bios, UnknownSwi,
                         ::testing::Values(UnknownCase{"Verbose", true,
                                                       "quillmere_gba: unimplemented SWI 0x2A at 08000000\n"},
                                           UnknownCase{"Quiet", false, ""}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace quillmere::test
