// The time from a key or button event to the picture that answers it: from the event's own timestamp
// (SDL's, in SDL_GetTicksNS time) to the return of the present call of the first frame that used it.
// Pure: the caller reports events, frames and presents with their times, and prints the summary.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

inline constexpr std::int64_t input_latency_period_ns = 10'000'000'000;

struct LatencySummary {
  double median_ms = 0.0;
  double p95_ms = 0.0;
  int count = 0;
};

// Median and 95th percentile (nearest rank) of the samples; zeros when there are none.
LatencySummary summarize_latency(std::vector<std::int64_t> samples_ns);

class InputLatency {
 public:
  // A key or button event the game may use, with its timestamp.
  void event(std::int64_t timestamp_ns);
  // A game frame ran with the keys as they are now: the events so far were used by it.
  void frame_used();
  // A present returned: every event a frame has used since the last present is answered now.
  void presented(std::int64_t now_ns);
  // Once every ten seconds (from the first call), the summary of the samples since the last one;
  // nothing in between or when there were no samples.
  std::optional<LatencySummary> take_summary(std::int64_t now_ns);

 private:
  std::vector<std::int64_t> waiting_;  // events no frame has used yet
  std::vector<std::int64_t> used_;     // used by a frame, waiting for the present
  std::vector<std::int64_t> samples_;
  std::int64_t next_summary_ns_ = -1;
};

}  // namespace quillmere
