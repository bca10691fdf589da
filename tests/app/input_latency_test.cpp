// The key-to-picture time: which present answers which event, and the ten-second summary.
#include <gtest/gtest.h>

#include "app/input_latency.h"

namespace quillmere {
namespace {

constexpr std::int64_t ms = 1'000'000;

TEST(InputLatency, MedianAndNinetyFifthPercentileByNearestRank) {
  struct Case {
    std::vector<std::int64_t> samples;
    double median, p95;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{7 * ms}, 7, 7},
      {{30 * ms, 10 * ms, 20 * ms}, 20, 30},
      // 20 samples 1..20 ms: the 10th and the 19th
      {{1 * ms,  2 * ms,  3 * ms,  4 * ms,  5 * ms,  6 * ms,  7 * ms,  8 * ms,  9 * ms,  10 * ms,
        11 * ms, 12 * ms, 13 * ms, 14 * ms, 15 * ms, 16 * ms, 17 * ms, 18 * ms, 19 * ms, 20 * ms},
       10,
       19},
  };
  for (const Case& c : cases) {
    const LatencySummary s = summarize_latency(c.samples);
    EXPECT_EQ(s.count, int(c.samples.size()));
    EXPECT_DOUBLE_EQ(s.median_ms, c.median);
    EXPECT_DOUBLE_EQ(s.p95_ms, c.p95);
  }
}

TEST(InputLatency, AnEventIsAnsweredByThePresentAfterTheFirstFrameThatUsedIt) {
  InputLatency latency;
  ASSERT_FALSE(latency.take_summary(0));  // starts the ten-second period
  latency.event(100 * ms);
  latency.presented(105 * ms);  // no frame has used it yet: not answered
  latency.frame_used();
  latency.event(112 * ms);      // after the frame read the keys: waits for the next frame
  latency.presented(120 * ms);  // answers the first (20 ms)
  latency.frame_used();
  latency.frame_used();
  latency.presented(140 * ms);  // answers the second (28 ms)
  latency.presented(150 * ms);  // nothing left
  EXPECT_FALSE(latency.take_summary(9'999 * ms));
  const auto summary = latency.take_summary(10'000 * ms);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->count, 2);
  EXPECT_DOUBLE_EQ(summary->median_ms, 20);
  EXPECT_DOUBLE_EQ(summary->p95_ms, 28);
  // The next period starts empty.
  latency.frame_used();
  latency.presented(10'100 * ms);
  EXPECT_FALSE(latency.take_summary(20'000 * ms));
}

}  // namespace
}  // namespace quillmere
