// The four timers: prescalers, overflow with reload, cascade, the enable edge, and the overflow hook
// that feeds the sound FIFOs from timers 0 and 1.
#include <gtest/gtest.h>

#include "core/memory/io.h"
#include "core/timers.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

constexpr u32 io_base = 0x04000000;

void set_timer(Machine& m, int i, u16 reload, u16 control) {
  write16(m, io_base + 0x100 + 4 * i, reload);
  write16(m, io_base + 0x102 + 4 * i, control);
}

struct TimerCase {
  const char* name;
  u16 reload0, control0, reload1, control1;
  u32 cycles;
  u32 counter0, counter1;
  u64 overflows0;
};

class TimerTable : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerTable, CountsAndOverflows) {
  const TimerCase& c = GetParam();
  auto m = machine_with_code({0xEAFFFFFE});
  set_timer(*m, 0, c.reload0, c.control0);
  set_timer(*m, 1, c.reload1, c.control1);
  timers_advance(*m, c.cycles);
  EXPECT_EQ(read16(*m, io_base + 0x100), c.counter0);
  EXPECT_EQ(read16(*m, io_base + 0x104), c.counter1);
  // Every overflow of timer 0 is one fifo_tick for the sound unit.
  EXPECT_EQ(m->timer_overflows[0], c.overflows0);
  EXPECT_EQ((io_get16(*m, reg::if_) >> 3) & 1, (c.control0 & 0x40) && c.overflows0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Timers, TimerTable,
                         ::testing::Values(
                             // Reload 0xFFFF at prescaler 1 overflows on every cycle; timer 1 cascades and counts them.
                             TimerCase{"OverflowEveryCycle", 0xFFFF, 0xC0, 0, 0x84, 10, 0xFFFF, 10, 10},
                             // A cascading timer never counts cycles, even with timer 0 stopped.
                             TimerCase{"CascadeIgnoresCycles", 0, 0x00, 0, 0x84, 1000, 0, 0, 0},
                             // Timer 0 overflows at cycles 16 and 32; timer 1 counts to 0xFFFF and wraps to its reload.
                             TimerCase{"CascadeCountsOverflows", 0xFFF0, 0x80, 0xFFFE, 0x84, 33, 0xFFF1, 0xFFFE, 2},
                             // A cascading timer that is itself disabled stays put.
                             TimerCase{"DisabledCascadeStays", 0xFFF0, 0x80, 5, 0x04, 40, 0xFFF8, 0, 2},
                             // Prescaler 64: 383 cycles are 5 ticks and 63 cycles carried to the next step.
                             TimerCase{"Prescaler64", 0, 0x81, 0, 0, 383, 5, 0, 0},
                             TimerCase{"Prescaler1024", 0xFFFF, 0xC3, 0, 0, 1023, 0xFFFF, 0, 0},
                             // Timer 0 has no predecessor: its cascade bit is ignored and it counts cycles.
                             TimerCase{"Timer0CascadeBitIgnored", 0, 0x84, 0, 0, 5, 5, 0, 0}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(Timers, RemainderCarriesAcrossSteps) {
  auto m = machine_with_code({0xEAFFFFFE});
  set_timer(*m, 0, 0, 0x82);  // 256 cycles a tick
  for (int i = 0; i < 255; ++i) timers_advance(*m, 1);
  EXPECT_EQ(m->timer[0].counter, 0);
  timers_advance(*m, 1);
  EXPECT_EQ(m->timer[0].counter, 1);
}

TEST(Timers, RewritingAnEnabledTimerDoesNotReload) {
  auto m = machine_with_code({0xEAFFFFFE});
  set_timer(*m, 0, 0x1000, 0x80);
  timers_advance(*m, 100);
  write16(*m, io_base + 0x102, 0xC0);  // still enabled, interrupt added
  EXPECT_EQ(read16(*m, io_base + 0x100), 0x1000 + 100);
  write16(*m, io_base + 0x102, 0x00);
  write16(*m, io_base + 0x102, 0x80);  // a fresh start takes the reload
  EXPECT_EQ(read16(*m, io_base + 0x100), 0x1000);
}

TEST(Timers, CascadeRipplesThroughAllFour) {
  auto m = machine_with_code({0xEAFFFFFE});
  set_timer(*m, 0, 0xFFFF, 0x80);
  set_timer(*m, 1, 0xFFFF, 0x84);
  set_timer(*m, 2, 0xFFFF, 0x84);
  set_timer(*m, 3, 0x0000, 0xC4);
  timers_advance(*m, 3);
  EXPECT_EQ(m->timer[3].counter, 3);
  EXPECT_EQ(m->timer_overflows[2], 3u);
  EXPECT_EQ(io_get16(*m, reg::if_), 0);  // only timer 3 asks for an interrupt, and it did not overflow
}

TEST(Timers, NextEventIsTheFirstOverflow) {
  auto m = machine_with_code({0xEAFFFFFE});
  EXPECT_EQ(next_timer_event(*m), 0xFFFFFFFFu);
  set_timer(*m, 0, 0xFFFE, 0x81);  // 2 ticks of 64 cycles
  set_timer(*m, 1, 0xFF00, 0x80);  // 256 cycles
  timers_advance(*m, 10);
  EXPECT_EQ(next_timer_event(*m), 128u - 10u);
  set_timer(*m, 2, 0, 0x84);  // a cascading timer has no event of its own
  EXPECT_EQ(next_timer_event(*m), 118u);
}

}  // namespace
}  // namespace quillmere::test
