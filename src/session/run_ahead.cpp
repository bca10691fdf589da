/*
 * Runs the machine on past the real frame between a checkpoint's take and its restore, keeping
 * only the last picture. A failed restore leaves `failed_` set, so later calls return null pixels
 * before touching the machine.
 */
#include "session/run_ahead.h"

#include "core/machine.h"
#include "core/machine_view.h"
#include "core/snapshot/checkpoint.h"
#include "core/snapshot/snapshot.h"
#include "core/sound/sound.h"

#include <algorithm>

namespace quillmere {

RunAhead::RunAhead() : checkpoint_(std::make_unique<Checkpoint>()) {}
RunAhead::~RunAhead() = default;

int run_ahead_frames(int setting) { return std::clamp(setting, 0, max_run_ahead_frames); }

ShownPicture machine_picture(const Machine& m) {
  const MachineView view(m);
  return {view.picture(), view.picture_width()};
}

ShownPicture RunAhead::run(Machine& m, int frames) {
  if (frames <= 0 || failed_) return {};
  checkpoint_->take(m);
  for (int i = 0; i < frames; ++i) {
    run_frame_without_battery_writes(m);
    dropped_sound_.clear();
    take_samples(m, dropped_sound_);
  }
  const ShownPicture ahead = machine_picture(m);
  // Copied before the restore, so the returned pointer refers to `picture_` and not to the
  // machine's picture.
  picture_.assign(ahead.pixels, ahead.pixels + std::size_t(ahead.width) * screen_height);
  if (!checkpoint_->restore(m)) {
    failed_ = true;
    return {};
  }
  return {picture_.data(), ahead.width};
}

int RunAheadLevel::next(int setting, bool fast_forward_or_rewind) {
  const int target = run_ahead_frames(setting);
  // With a setting of 2, the calls after a rewind give 1, then 2.
  if (fast_forward_or_rewind) level_ = 0;
  else level_ = std::min(level_ + 1, target);
  return level_;
}

}  // namespace quillmere
