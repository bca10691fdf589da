// In a decoded run a quiet instruction runs without exec_pc, the step's cycles, the open bus or the
// batch's cycles being written first, and without r15 set: it must neither read nor change them, nor
// any register but r0-r14 and the flags. Each quiet opcode runs on two machines that differ only in
// those fields; both must keep their own fields and reach the same registers and flags.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/cpu/cpu_internal.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

void set_fields(Machine& m, u32 seed) {
  m.cpu.exec_pc = 0x08000100 + seed * 4;
  m.cpu.next_pc = 0x08000200 + seed * 4;
  m.cpu.step_cycles = 7 + seed;
  m.cpu.branched = seed & 1;
  m.cpu.r[15] = 0x03000000 + seed;
  m.open_bus = 0xDEAD0000 + seed;
  m.batch_cycles = 100 + seed;
  m.batch_budget = 1000 + seed;
}

bool fields_kept(const Machine& m, u32 seed) {
  return m.cpu.exec_pc == 0x08000100 + seed * 4 && m.cpu.next_pc == 0x08000200 + seed * 4 &&
         m.cpu.step_cycles == 7 + seed && m.cpu.branched == static_cast<bool>(seed & 1) &&
         m.cpu.r[15] == 0x03000000 + seed && m.open_bus == 0xDEAD0000 + seed && m.batch_cycles == 100 + seed &&
         m.batch_budget == 1000 + seed;
}

// Runs op on two machines in the same state apart from the fields; true when the contract holds.
template <class Execute>
::testing::AssertionResult keeps_to_itself(Machine& a, Machine& b, u32 op, u32 state_bit, Execute execute) {
  for (Machine* m : {&a, &b}) {
    for (u32 i = 0; i < 15; ++i) m->cpu.r[i] = 0x80000001u * (i + 1) + op;  // varied shift amounts, signs
    m->cpu.cpsr = mode_system | state_bit | ((op & 0xF) << 28);
    detail::hold_flags(m->cpu);
  }
  set_fields(a, 1);
  set_fields(b, 2);
  execute(a, op);
  execute(b, op);
  detail::release_flags(a.cpu);
  detail::release_flags(b.cpu);
  if (!fields_kept(a, 1) || !fields_kept(b, 2)) return ::testing::AssertionFailure() << "bookkeeping touched";
  if (std::memcmp(a.cpu.r, b.cpu.r, 15 * sizeof(u32)) != 0 || a.cpu.cpsr != b.cpu.cpsr)
    return ::testing::AssertionFailure() << "result depends on the bookkeeping";
  return ::testing::AssertionSuccess();
}

TEST(QuietSteps, ThumbQuietInstructionsTouchOnlyRegistersAndFlags) {
  auto a = machine_with_code({0});
  auto b = machine_with_code({0});
  int quiet = 0;
  for (u32 op = 0; op < 0x10000; ++op) {
    if (!detail::thumb_is_quiet(op)) continue;
    ++quiet;
    ASSERT_TRUE(keeps_to_itself(*a, *b, op, flag_t, [](Machine& m, u32 o) { detail::execute_thumb_op(m, o); }))
        << std::hex << "opcode " << op;
    for (u32 i = 8; i < 15; ++i) ASSERT_EQ(a->cpu.r[i], 0x80000001u * (i + 1) + op) << std::hex << op;
  }
  EXPECT_GT(quiet, 0x4000);  // shifts, add/subtract, immediates and most ALU operations
}

TEST(QuietSteps, ArmQuietInstructionsTouchOnlyRegistersAndFlags) {
  auto a = machine_with_code({0});
  auto b = machine_with_code({0});
  std::mt19937 random(19);
  int quiet = 0;
  for (int i = 0; i < 400000; ++i) {
    const u32 op = 0xE0000000u | (random() & 0x03FFFFFFu);  // "always", data processing's two groups
    if (!detail::arm_is_quiet(op)) continue;
    ++quiet;
    ASSERT_TRUE(keeps_to_itself(*a, *b, op, 0, [](Machine& m, u32 o) { detail::execute_arm_op(m, o); }))
        << std::hex << "opcode " << op;
  }
  EXPECT_GT(quiet, 100000);
}

}  // namespace
}  // namespace quillmere::test
