#include "app/audio_backlog.h"

#include <cmath>

namespace quillmere {

namespace {

int mono(std::span<const std::int16_t> stereo, long i) { return int(stereo[2 * i]) + int(stereo[2 * i + 1]); }

}  // namespace

long zero_crossing(std::span<const std::int16_t> stereo, long from, bool rising) {
  const long frames = long(stereo.size() / 2);
  for (long i = from < 1 ? 1 : from; i < frames; ++i) {
    const int before = mono(stereo, i - 1);
    const int at = mono(stereo, i);
    if (at == 0 && before == 0) return i;
    if (rising ? (before < 0 && at >= 0) : (before > 0 && at <= 0)) return i;
  }
  return -1;
}

void BacklogTrim::arm(std::int64_t now_ns) {
  state_ = State::armed;
  armed_at_ns_ = now_ns;
  skip_left_ = 0;
}

std::span<const std::int16_t> BacklogTrim::filter(std::span<const std::int16_t> stereo, double queued_frames,
                                                  double target_frames, std::int64_t now_ns) {
  const long frames = long(stereo.size() / 2);
  long resume_from = 0;  // where to look for the crossing that ends the cut
  if (state_ == State::armed) {
    const std::int64_t since = now_ns - armed_at_ns_;
    if (since >= backlog_window_ns) {
      state_ = State::idle;
      return stereo;
    }
    const double excess = queued_frames - target_frames;
    if (since < backlog_settle_ns || excess <= backlog_margin_frames) return stereo;
    // The cut starts at the first crossing either way; the sound resumes at one in the same direction.
    const long rising = zero_crossing(stereo, 1, true);
    const long falling = zero_crossing(stereo, 1, false);
    if (rising < 0 && falling < 0) return stereo;  // try again with the next frame
    cut_rising_ = falling < 0 || (rising >= 0 && rising <= falling);
    const long cut = cut_rising_ ? rising : falling;
    skip_left_ = long(std::lround(excess * sound_frames_per_gba_frame));
    kept_.assign(stereo.begin(), stereo.begin() + 2 * cut);
    state_ = State::skipping;
    resume_from = cut + skip_left_;
    if (resume_from >= frames) {
      skip_left_ = resume_from - frames;
      return kept_;
    }
  } else if (state_ == State::skipping) {
    kept_.clear();
    if (skip_left_ >= frames) {
      skip_left_ -= frames;
      return kept_;
    }
    resume_from = skip_left_;
  } else {
    return stereo;
  }
  // The cut ends within this frame: resume at the next crossing in the cut's direction.
  const long resume = zero_crossing(stereo, resume_from < 1 ? 1 : resume_from, cut_rising_);
  if (resume < 0) {
    skip_left_ = 0;  // keep dropping until the next frame brings a crossing
    return kept_;
  }
  kept_.insert(kept_.end(), stereo.begin() + 2 * resume, stereo.end());
  state_ = State::idle;
  finished_ = true;
  return kept_;
}

bool BacklogTrim::take_finished() {
  const bool was = finished_;
  finished_ = false;
  return was;
}

}  // namespace quillmere
