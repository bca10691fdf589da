/*
 * Timestamps pass through three lists, from waiting to used to samples, so a present only answers
 * events that a frame has already taken. take_summary then empties the samples.
 */
#include "app/input_latency.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

LatencySummary summarize_latency(std::vector<std::int64_t> samples_ns) {
  LatencySummary s;
  if (samples_ns.empty()) return s;
  std::sort(samples_ns.begin(), samples_ns.end());
  const std::size_t n = samples_ns.size();
  const auto rank = [&](double p) {
    // Nearest rank, counted from 1: with 10 samples the median is the 5th and the 95th percentile
    // the 10th, with no averaging between neighbours.
    const std::size_t r = std::size_t(std::ceil(p * double(n)));
    return samples_ns[std::clamp<std::size_t>(r, 1, n) - 1];
  };
  s.median_ms = double(rank(0.5)) / 1e6;
  s.p95_ms = double(rank(0.95)) / 1e6;
  s.count = int(n);
  return s;
}

void InputLatency::event(std::int64_t timestamp_ns) {
  // A burst of events far beyond any frame's use (a stalled loop) is not kept without bound.
  if (waiting_.size() < 1024) waiting_.push_back(timestamp_ns);
}

void InputLatency::frame_used() {
  // Appended, since several frames may run before one present.
  used_.insert(used_.end(), waiting_.begin(), waiting_.end());
  waiting_.clear();
}

void InputLatency::presented(std::int64_t now_ns) {
  for (std::int64_t t : used_) samples_.push_back(now_ns - t);
  used_.clear();
}

std::optional<LatencySummary> InputLatency::take_summary(std::int64_t now_ns) {
  // The first call only starts the period.
  if (next_summary_ns_ < 0) next_summary_ns_ = now_ns + input_latency_period_ns;
  if (now_ns < next_summary_ns_) return std::nullopt;
  // Counted from now, so a late call does not bring several summaries in a row.
  next_summary_ns_ = now_ns + input_latency_period_ns;
  if (samples_.empty()) return std::nullopt;
  const LatencySummary summary = summarize_latency(std::move(samples_));
  samples_.clear();
  return summary;
}

}  // namespace quillmere
