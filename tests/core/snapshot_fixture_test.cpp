// A snapshot saved by an earlier build must load and run on exactly as the machine that saved it
// would have. The fixture is timing_mix after 5 frames (running, prescaled and cascaded timers, a
// DMA-fed FIFO, interrupts), stored with its runs of equal halfwords packed: a header of
// 0x8000 | n is n copies of the halfword that follows, a header of n is n halfwords as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <vector>

#include "core/sound/sound.h"
#include "core_test_support.h"
#include "same_machine.h"

namespace quillmere::test {
namespace {

std::vector<u8> unpack_runs(const std::vector<u8>& packed) {
  std::vector<u8> out;
  size_t i = 0;
  auto half = [&] {
    const u16 v = get16(&packed[i]);
    i += 2;
    return v;
  };
  while (i + 2 <= packed.size()) {
    const u16 header = half();
    const u32 n = header & 0x7FFF;
    for (u32 k = 0; k < n && i + 2 <= packed.size(); ++k) {
      const u16 v = (header & 0x8000) ? get16(&packed[i]) : half();
      out.push_back(static_cast<u8>(v));
      out.push_back(static_cast<u8>(v >> 8));
    }
    if (header & 0x8000) i += 2;
  }
  return out;
}

TEST(SnapshotFixture, EarlierBuildsSnapshotRunsOnLikeAnUnbrokenRun) {
  const std::vector<u8> blob = unpack_runs(read_bytes(std::filesystem::path(QUILLMERE_CORE_FIXTURES) /
                                                      "timing_mix_5_frames.snap.rle"));
  auto loaded = load_cart("timing_mix");
  auto unbroken = load_cart("timing_mix");
  ASSERT_NE(loaded, nullptr) << "test cartridge timing_mix is missing";
  ASSERT_EQ(blob.size(), loaded->save_snapshot().size()) << "the fixture unpacks to a whole snapshot";

  const SnapshotLoad result = loaded->load_snapshot(blob);
  ASSERT_TRUE(result.ok) << result.message;
  for (int f = 0; f < 5; ++f) unbroken->run_frame();
  std::vector<s16> drained;
  take_samples(*unbroken, drained);  // a load starts with no pending sound
  // Beyond the pending samples the buffer holds what was played before; nothing reads it again.
  std::fill(std::begin(unbroken->sample_buffer), std::end(unbroken->sample_buffer), s16{0});
  // The overflow counts since reset are a statistic the snapshot does not hold.
  std::copy(std::begin(unbroken->timer_overflows), std::end(unbroken->timer_overflows), loaded->timer_overflows);
  for (int f = 0; f < 4; ++f) {
    loaded->run_frame();
    unbroken->run_frame();
    ASSERT_TRUE(same_machine(*loaded, *unbroken)) << "after frame " << f;
  }
  EXPECT_EQ(loaded->frame_count, unbroken->frame_count);
}

}  // namespace
}  // namespace quillmere::test
