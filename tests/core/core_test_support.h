// Helpers for the core tests: loading the project's test cartridges and the public test ROMs, and
// stepping a Machine until its program settles in an idle loop.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/machine.h"
#include "core/memory/bus.h"
#include "core/units.h"
#include "support/read_file.h"

namespace quillmere::test {

inline std::filesystem::path cart_path(const std::string& name) {
  return std::filesystem::path(QUILLMERE_CART_DIR) / (name + ".gba");
}

inline std::filesystem::path testrom_path(const std::string& relative) {
  return std::filesystem::path(QUILLMERE_TESTROMS_DIR) / relative;
}

// A player's clone may lack the public test ROMs, and their tests then skip. CI has them and sets
// QUILLMERE_REQUIRE_TESTROMS=1 (the value of `require`), so there a missing ROM fails instead.
enum class MissingTestrom { skip, fail };
inline MissingTestrom when_testrom_missing(const char* require) {
  return require != nullptr && std::string(require) == "1" ? MissingTestrom::fail : MissingTestrom::skip;
}

// Skips the test, or fails it where the ROMs are required, when the public test ROM `rom_file` is missing.
#define QUILLMERE_NEEDS_TESTROM(rom_file)                                                                  \
  do {                                                                                                     \
    const std::filesystem::path testrom_ = (rom_file);                                                     \
    if (!std::filesystem::exists(testrom_)) {                                                              \
      if (::quillmere::test::when_testrom_missing(std::getenv("QUILLMERE_REQUIRE_TESTROMS")) ==            \
          ::quillmere::test::MissingTestrom::fail)                                                         \
        FAIL() << "public test ROM not found, and QUILLMERE_REQUIRE_TESTROMS=1 requires it: " << testrom_; \
      GTEST_SKIP() << "public test ROM not found: " << testrom_;                                           \
    }                                                                                                      \
  } while (false)

// A machine running one of the project's test cartridges (empty when the cartridge is missing).
inline std::unique_ptr<Machine> load_cart(const std::string& name) {
  std::vector<u8> bytes = read_bytes(cart_path(name));
  if (bytes.empty()) return nullptr;
  return Machine::create(std::move(bytes), {});
}

// Little-endian values in a memory array of the Machine, for fixtures and checks that must not
// touch the bus.
inline u16 get16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
inline u32 get32(const u8* p) { return get16(p) | static_cast<u32>(get16(p + 2)) << 16; }
inline void set16(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
inline void set32(u8* p, u32 v) {
  set16(p, v);
  set16(p + 2, v >> 16);
}

// A machine whose cartridge is the given ARM words, from 0x08000000 on.
inline std::unique_ptr<Machine> machine_with_code(const std::vector<u32>& words) {
  std::vector<u8> rom(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) {
    for (int b = 0; b < 4; ++b) rom[i * 4 + b] = static_cast<u8>(words[i] >> (8 * b));
  }
  return Machine::create(std::move(rom), {});
}

struct RunResult {
  u64 steps = 0;
  u64 cycles = 0;
  bool idle = false;  // stopped on an instruction that branches to itself
};

// Steps until an instruction branches to itself (the cartridges end in `b .`) or max_steps pass.
inline RunResult run_until_idle(Machine& m, u64 max_steps = 1000000) {
  RunResult r;
  while (r.steps < max_steps) {
    const u32 pc = m.cpu.exec_pc;
    cpu_step(m);
    ++r.steps;
    r.cycles += m.cpu.step_cycles;
    picture_advance(m, m.cpu.step_cycles);
    if (m.cpu.branched && m.cpu.exec_pc == pc) {
      r.idle = true;
      break;
    }
  }
  return r;
}

// The same through cpu_run, the frame loop's batches of instructions without the interrupt check,
// of about `budget` cycles each; within a batch the interpreter holds the flags apart from cpsr.
// The final idle loop ends every batch on itself, so two batches ending on the same branch are idle.
inline RunResult run_batches_until_idle(Machine& m, u32 budget = 997, u64 max_batches = 100000) {
  RunResult r;
  u32 last_end = ~0u;
  for (u64 batch = 0; batch < max_batches; ++batch) {
    m.batch_cycles = 0;
    m.batch_budget = budget;
    cpu_run(m);
    r.cycles += m.batch_cycles;
    picture_advance(m, m.batch_cycles);
    m.batch_cycles = 0;
    m.batch_budget = 0;
    if (m.cpu.branched && m.cpu.exec_pc == last_end) {
      r.idle = true;
      break;
    }
    last_end = m.cpu.branched ? m.cpu.exec_pc : ~0u;
  }
  return r;
}

// Reads guest memory for a check without charging anything that matters to the test.
inline u32 peek32(Machine& m, u32 addr) { return read32(m, addr); }

}  // namespace quillmere::test

namespace quillmere::test {

// One expected word of a cartridge's results area (0x02000000 upwards, see tests/cart/common).
struct Expect {
  const char* what;
  u32 value;
};

inline constexpr u32 results_base = 0x02000000;

// Runs the cartridge to its final idle loop and compares its results area with the table; the
// number of stored results must match too, so a skipped or repeated case cannot shift the rest.
// Both ways of running instructions must give the same results.
template <std::size_t N>
void run_and_check_once(const std::string& cart, const Expect (&expected)[N], bool batched) {
  SCOPED_TRACE(batched ? "in batches" : "one step at a time");
  auto m = load_cart(cart);
  ASSERT_TRUE(m) << "missing test cartridge " << cart_path(cart);
  const RunResult run = batched ? run_batches_until_idle(*m) : run_until_idle(*m);
  ASSERT_TRUE(run.idle) << "the cartridge did not finish: " << m->status_line();
  const u32 stored = (m->cpu.r[11] - results_base) / 4;
  EXPECT_EQ(stored, N) << "number of results";
  for (std::size_t i = 0; i < N && i < stored; ++i) {
    const u32 got = peek32(*m, results_base + static_cast<u32>(4 * i));
    EXPECT_EQ(got, expected[i].value) << "result " << i << ": " << expected[i].what << " (got 0x" << std::hex << got
                                      << ", expected 0x" << expected[i].value << ")";
  }
}

template <std::size_t N>
void run_and_check(const std::string& cart, const Expect (&expected)[N]) {
  run_and_check_once(cart, expected, false);
  run_and_check_once(cart, expected, true);
}

}  // namespace quillmere::test
