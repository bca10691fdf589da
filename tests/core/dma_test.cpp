// The DMA channels: unit counts, address steps, repeat and reload, the triggers, and the cycles a
// transfer charges.
#include <gtest/gtest.h>

#include "core/memory/io.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

constexpr u32 io_base = 0x04000000;

u32 channel_base(int ch) { return io_base + 0xB0 + 12 * ch; }

// Programs a channel the way a game does: addresses and count, then the control halfword.
void start_dma(Machine& m, int ch, u32 src, u32 dst, u16 count, u16 control) {
  write32(m, channel_base(ch), src);
  write32(m, channel_base(ch) + 4, dst);
  write16(m, channel_base(ch) + 8, count);
  write16(m, channel_base(ch) + 10, control);
}

// EWRAM halfword i of a recognisable pattern.
u16 pattern(u32 i) { return static_cast<u16>(i * 7 + 1); }

struct CountCase {
  int channel;
  u32 units;  // what a count of 0 means
};

class ZeroCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ZeroCount, MeansTheChannelMaximum) {
  const auto [ch, units] = GetParam();
  auto m = machine_with_code({0xEAFFFFFE});
  for (u32 i = 0; i < 0x10000; ++i) set16(m->ewram + 2 * i, pattern(i));
  start_dma(*m, ch, 0x02000000, 0x02020000, 0, 0);
  m->cpu.step_cycles = 0;
  write16(*m, channel_base(ch) + 10, 0x8000);  // immediate, 16-bit, both incrementing
  EXPECT_EQ(get16(m->ewram + 0x20000 + 2 * (units - 1)), pattern(units - 1));
  if (units < 0x10000) {
    EXPECT_EQ(get16(m->ewram + 0x20000 + 2 * units), 0);
  }
  // The control write itself, then 2n + 2 for the transfer; the units' own bus costs do not count.
  EXPECT_EQ(m->cpu.step_cycles, 1 + 2 * units + 2);
  EXPECT_EQ(read16(*m, channel_base(ch) + 10) & 0x8000, 0) << "an immediate transfer ends disabled";
}

INSTANTIATE_TEST_SUITE_P(Dma, ZeroCount,
                         ::testing::Values(CountCase{0, 0x4000}, CountCase{1, 0x4000}, CountCase{3, 0x10000}),
                         [](const auto& test_info) { return "Channel" + std::to_string(test_info.param.channel); });

struct StepCase {
  const char* name;
  u16 control;     // VBlank start plus the step fields under test
  u32 src_after;   // internal source after one transfer of 4 units
  u32 dst_after;   // internal destination after it (and any reload)
  u16 written[8];  // destination halfwords at 0x02001000-0x0200100E afterwards
};

class AddressSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(AddressSteps, MoveAndReloadTheAddresses) {
  const StepCase& c = GetParam();
  auto m = machine_with_code({0xEAFFFFFE});
  for (u32 i = 0; i < 16; ++i) set16(m->ewram + 0x100 + 2 * i, static_cast<u16>(0x10 + i));
  start_dma(*m, 0, 0x02000108, 0x02001008, 4, c.control);
  dma_trigger(*m, 1);
  EXPECT_EQ(m->dma[0].src, c.src_after);
  EXPECT_EQ(m->dma[0].dst, c.dst_after);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get16(m->ewram + 0x1000 + 2 * i), c.written[i]) << "halfword " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Dma, AddressSteps,
    ::testing::Values(
        // The source halfwords at 0x02000108 are 0x14, 0x15, ...; the destination starts at halfword 4.
        StepCase{"BothIncrement", 0x9000, 0x02000110, 0x02001010, {0, 0, 0, 0, 0x14, 0x15, 0x16, 0x17}},
        StepCase{"DestinationDecrements", 0x9020, 0x02000110, 0x02001000, {0, 0x17, 0x16, 0x15, 0x14, 0, 0, 0}},
        StepCase{"DestinationFixed", 0x9040, 0x02000110, 0x02001008, {0, 0, 0, 0, 0x17, 0, 0, 0}},
        StepCase{"SourceDecrements", 0x9080, 0x02000100, 0x02001010, {0, 0, 0, 0, 0x14, 0x13, 0x12, 0x11}},
        StepCase{"SourceFixed", 0x9100, 0x02000108, 0x02001010, {0, 0, 0, 0, 0x14, 0x14, 0x14, 0x14}},
        StepCase{"SourceModeThreeIsFixed", 0x9180, 0x02000108, 0x02001010, {0, 0, 0, 0, 0x14, 0x14, 0x14, 0x14}},
        // Increment with reload: a repeating channel starts again from the destination register.
        StepCase{"DestinationReloads", 0x9260, 0x02000110, 0x02001008, {0, 0, 0, 0, 0x14, 0x15, 0x16, 0x17}},
        // 32-bit units step by 4.
        StepCase{"Words", 0x9400, 0x02000118, 0x02001018, {0, 0, 0, 0, 0x14, 0x15, 0x16, 0x17}}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

struct RepeatCase {
  const char* name;
  u16 control;
  bool enabled_after;
};

class RepeatBit : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatBit, DecidesWhetherTheChannelStaysEnabled) {
  const RepeatCase& c = GetParam();
  auto m = machine_with_code({0xEAFFFFFE});
  start_dma(*m, 2, 0x02000000, 0x02001000, 2, c.control);
  dma_trigger(*m, 1);
  dma_trigger(*m, 2);
  EXPECT_EQ((read16(*m, channel_base(2) + 10) & 0x8000) != 0, c.enabled_after);
  EXPECT_EQ((io_get16(*m, channel_base(2) + 10 - io_base) & 0x8000) != 0, c.enabled_after);
  EXPECT_TRUE(io_get16(*m, reg::if_) & (1u << 10)) << "each control asks for the DMA 2 interrupt";
}

INSTANTIATE_TEST_SUITE_P(Dma, RepeatBit,
                         ::testing::Values(RepeatCase{"VBlankRepeating", 0xD200, true},
                                           RepeatCase{"VBlankOnce", 0xD000, false},
                                           RepeatCase{"HBlankRepeating", 0xE200, true},
                                           RepeatCase{"ImmediateIgnoresRepeat", 0xC200, false}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(Dma, RepeatReloadsTheCountButOnlyOnTheEnableEdgeTheAddresses) {
  auto m = machine_with_code({0xEAFFFFFE});
  start_dma(*m, 0, 0x02000000, 0x02001000, 3, 0xA200);  // HBlank, repeating
  write16(*m, channel_base(0) + 8, 5);                  // a new count for the next run
  write16(*m, channel_base(0) + 10, 0xA200);            // rewriting while enabled latches nothing
  EXPECT_EQ(m->dma[0].count, 3u);
  dma_trigger(*m, 2);
  EXPECT_EQ(m->dma[0].count, 5u);
  EXPECT_EQ(m->dma[0].dst, 0x02001006u);
}

TEST(Dma, FifoRequestsRunTheMatchingSoundChannel) {
  auto m = machine_with_code({0xEAFFFFFE});
  start_dma(*m, 1, 0x02000000, 0x040000A0, 0, 0xB640);  // FIFO A: FIFO start, repeat, fixed
  start_dma(*m, 2, 0x02000100, 0x040000A4, 0, 0xB640);  // FIFO B
  m->cpu.step_cycles = 0;
  fifo_request(*m, 0);
  EXPECT_EQ(m->dma[1].src, 0x02000010u) << "four words";
  EXPECT_EQ(m->dma[1].dst, 0x040000A0u) << "the FIFO stays the destination";
  EXPECT_EQ(m->dma[2].src, 0x02000100u) << "FIFO B's channel waits for its own request";
  EXPECT_EQ(m->cpu.step_cycles, 2u * 4 + 2);
  EXPECT_EQ(read16(*m, channel_base(1) + 10), 0xB640);
  fifo_request(*m, 1);
  EXPECT_EQ(m->dma[2].src, 0x02000110u);
}

TEST(Dma, FifoStartNeverRunsChannelsZeroAndThree) {
  auto m = machine_with_code({0xEAFFFFFE});
  start_dma(*m, 0, 0x02000000, 0x040000A0, 4, 0xB600);
  start_dma(*m, 3, 0x02000000, 0x040000A0, 4, 0xB600);
  fifo_request(*m, 0);
  EXPECT_EQ(m->dma[0].src, 0x02000000u);
  EXPECT_EQ(m->dma[3].src, 0x02000000u);
}

TEST(Dma, HBlankTransferRunsOncePerVisibleLine) {
  auto m = machine_with_code({0xEAFFFFFE});
  start_dma(*m, 0, 0x02000000, 0x02001000, 1, 0xA240);  // HBlank, repeating, destination fixed
  m->halted = true;
  m->run_frame();
  EXPECT_EQ(m->dma[0].src, 0x02000000u + 2 * 160);
}

}  // namespace
}  // namespace quillmere::test
