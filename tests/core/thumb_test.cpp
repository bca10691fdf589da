// Thumb formats and edge cases on the thumb_ops cartridge (tests/cart/thumb_ops.s); the
// rows follow the cartridge's results in order. Flags are stored as NZCV = 8/4/2/1.
#include <gtest/gtest.h>

#include <cstring>

#include "core/cpu/cpu_internal.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

// Checks Thumb execution in two ways. The table goes to run_and_check together with the
// cartridge's name, while the second test passes each quiet opcode straight to execute_thumb_op on
// two machines. That second test compares the machines with each other, not with known answers, so
// it shows independence from the seeded fields and leaves correct results to the table. A row
// holds either a value or a set of flags: 0x6 is Z and C (4 + 2), 0x9 is N and V (8 + 1).
constexpr Expect thumb_ops[] = {
    {"LSL #0: value", 5},
    {"LSL #0 keeps C", 0x2},
    {"LSR #32: value", 0},
    {"LSR #32: Z C", 0x6},
    {"ASR #32: value", 0xFFFFFFFF},
    {"ASR #32: N C", 0xA},
    {"ADD overflow: value", 0x80000000},
    {"ADD overflow: N V", 0x9},
    {"SUB equal registers: Z C", 0x6},
    {"SUB #3 from 2: value", 0xFFFFFFFF},
    {"SUB #3 from 2: N", 0x8},
    {"MOV #0 sets Z, clears N, keeps C", 0x6},
    {"MOV #1 keeps C and V", 0x3},
    {"CMP #imm: N", 0x8},
    {"ADD #imm8", 0x100},
    {"SUB #imm8", 1},
    {"SUB #imm8: C", 0x2},
    {"AND", 0xF000},
    {"BIC", 0x00F0},
    {"MVN", 0xFFFF00FF},
    {"TST keeps C and V", 0xB},
    {"LSL by 0: value", 0x80000000},
    {"LSL by 0 keeps C", 0xA},
    {"LSR by 32: value", 0},
    {"LSR by 32: carry bit 31", 0x6},
    {"LSL by 33: carry 0", 0x4},
    {"ROR by 32: value", 0x80000001},
    {"ROR by 32: carry bit 31", 0xA},
    {"ASR by 40", 0xFFFFFFFF},
    {"ADC with C", 3},
    {"SBC without C", 2},
    {"SBC without C: C", 0x2},
    {"NEG 0: value", 0},
    {"NEG 0 sets C", 0x6},
    {"NEG 0x80000000: value", 0x80000000},
    {"NEG 0x80000000 sets V", 0x9},
    {"NEG 1 clears C", 0x8},
    {"CMP register", 0x8},
    {"CMN", 0x6},
    {"MUL", 42},
    {"ORR, EOR", 0x0F},
    {"high-register ADD and MOV", 20},
    {"high-register ADD and MOV set no flags", 0x2},
    {"high-register CMP", 0x8},
    {"MOV r0, pc reads +4", 4},
    {"MOV pc branches", 0x4D},
    {"BX with bit 0 set stays in Thumb", 0x4E},
    {"BX with bit 0 clear enters ARM, aligned", 0x4F},
    {"LDR pc-relative from either halfword", 0xA5A5A5A5},
    {"LDR register offset, misaligned, rotates", 0x44112233},
    {"LDRH odd rotates right by 8", 0x44000033},
    {"LDRB", 0x33},
    {"LDSH odd is LDSB", 0xFFFFFF80},
    {"LDSH", 0xFFFF80FF},
    {"LDSB", 0xFFFFFFFF},
    {"LDR immediate offset", 0x80FF},
    {"STRB immediate offset", 0x9900},
    {"LDR [Rb, #0] with odd Rb rotates", 0x44112233},
    {"LDRH [Rb, #0] with odd Rb rotates", 0x44000033},
    {"LDRB [Rb, #0]", 0x33},
    {"STRH/LDRH immediate offset", 0xBEEF},
    {"STR/LDR SP-relative", 0x5EED},
    {"ADD Rd, pc, #8", 12},
    {"ADD Rd, pc aligns the pc", 2},
    {"ADD Rd, sp, #16", 16},
    {"ADD SP, #8", 8},
    {"PUSH: new SP", 0x03007EF4},
    {"PUSH stores LR last", 0x1234},
    {"POP", 0x32},
    {"POP {pc} stays in Thumb and restores SP", 0x03007F00},
    {"STMIA!: new base", 8},
    {"STMIA! with the base not lowest stores the final address", 0x02001208},
    {"STMIA! with the base lowest stores the old base", 0x02001300},
    {"LDMIA! with the base listed keeps the loaded value", 0x62},
    {"STMIA! empty list adds 0x40", 0x40},
    {"STMIA! empty list stores the pc + 2", 6},
    {"LDMIA! empty list branches and adds 0x40", 0x40},
    {"BEQ taken", 1},
    {"BHI not taken", 2},
    {"backward conditional branch loop", 3},
    {"BL sets LR to the next instruction with bit 0", 1},
    {"BL prefix alone: r14 = pc + 4", 4},
    {"BLX suffix, condition 14, unused 1011 and SWI are skipped", 0x77},
    {"end", 0xE0},
};

TEST(ThumbCart, FormatsAndEdgeCases) { run_and_check("thumb_ops", thumb_ops); }

// In a decoded run a quiet instruction runs without exec_pc, the step's cycles, the open bus or the
// batch's cycles being written first, and without r15 set: it must neither read nor change them.
// Every quiet opcode runs on two machines that differ only in those fields.
TEST(ThumbQuiet, QuietInstructionsTouchOnlyLowRegistersAndFlags) {
  // Both machines serve for the whole loop, so every register, cpsr and seeded field is written
  // again before each opcode.
  auto a = machine_with_code({0});
  auto b = machine_with_code({0});
  // Different seeds give every field a different value on each machine; branched is true for seed
  // 1 and false for seed 2. An instruction that reads one of them can then produce different
  // results.
  const auto set_fields = [](Machine& m, u32 seed) {
    m.cpu.exec_pc = 0x08000100 + seed * 2;
    m.cpu.next_pc = 0x08000200 + seed * 2;
    m.cpu.step_cycles = 7 + seed;
    m.cpu.branched = seed & 1;
    m.cpu.r[15] = 0x03000000 + seed;
    m.open_bus = 0xDEAD0000 + seed;
    m.batch_cycles = 100 + seed;
    m.batch_budget = 1000 + seed;
  };
  // Recomputes the values set_fields stored for the same seed, so the two formulas must change
  // together. This catches writes; reads show up when the machines are compared.
  const auto fields_kept = [](const Machine& m, u32 seed) {
    return m.cpu.exec_pc == 0x08000100 + seed * 2 && m.cpu.next_pc == 0x08000200 + seed * 2 &&
           m.cpu.step_cycles == 7 + seed && m.cpu.branched == static_cast<bool>(seed & 1) &&
           m.cpu.r[15] == 0x03000000 + seed && m.open_bus == 0xDEAD0000 + seed && m.batch_cycles == 100 + seed &&
           m.batch_budget == 1000 + seed;
  };
  int quiet = 0;
  for (u32 op = 0; op < 0x10000; ++op) {
    if (!detail::thumb_is_quiet(op)) continue;
    ++quiet;
    for (Machine* m : {a.get(), b.get()}) {
      // The product wraps at 32 bits: for opcode 0, r0 is 0x80000001, r1 is 2 and r2 is
      // 0x80000003, so negative and small positive operands alternate. r15 is left to set_fields.
      for (u32 i = 0; i < 15; ++i) m->cpu.r[i] = 0x80000001u * (i + 1) + op;  // shift amounts, signs
      // The opcode's low four bits become the starting NZCV, so one ending in 5 starts with Z and
      // V set.
      m->cpu.cpsr = mode_system | flag_t | ((op & 0xF) << 28);
      detail::hold_flags(m->cpu);
    }
    set_fields(*a, 1);
    set_fields(*b, 2);
    detail::execute_thumb_op(*a, op);
    detail::execute_thumb_op(*b, op);
    ASSERT_TRUE(fields_kept(*a, 1) && fields_kept(*b, 2)) << std::hex << "opcode " << op;
    // Checking one machine is enough, since the comparison of both register files below covers the
    // other.
    for (u32 i = 8; i < 15; ++i) ASSERT_EQ(a->cpu.r[i], 0x80000001u * (i + 1) + op) << std::hex << op;
    // Pairs with hold_flags above and must come before cpsr is compared.
    detail::release_flags(a->cpu);
    detail::release_flags(b->cpu);
    // Leaves out the last word, r15, which was seeded differently on purpose.
    ASSERT_EQ(0, std::memcmp(a->cpu.r, b->cpu.r, sizeof a->cpu.r - 4)) << std::hex << "opcode " << op;
    ASSERT_EQ(a->cpu.cpsr, b->cpu.cpsr) << std::hex << "opcode " << op;
  }
  // Keeps the loop from passing emptily if thumb_is_quiet rejects too much. Shifts, add/subtract
  // and immediates fill exactly the encodings below 0x4000, so the strict bound also needs some
  // from beyond them.
  EXPECT_GT(quiet, 0x4000);  // shifts, add/subtract, immediates and most ALU operations
}

}  // namespace
}  // namespace quillmere::test
