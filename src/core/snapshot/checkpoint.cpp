#include "core/snapshot/checkpoint.h"

namespace quillmere {

void Checkpoint::take(const Machine& m) {
  m.save_snapshot_into(blob_);
  save_dirty_ = m.save_dirty;
  dirty_frames_ = m.dirty_frames;
}

bool Checkpoint::restore(Machine& m) const {
  if (blob_.empty() || !m.load_snapshot(blob_).ok) return false;
  m.save_dirty = save_dirty_;
  m.dirty_frames = dirty_frames_;
  return true;
}

void run_frame_without_battery_writes(Machine& m) {
  // run_frame itself never writes the file; only the caller does after a real frame, when
  // battery_write_due says so, and nobody asks after a frame run ahead.
  m.run_frame();
}

}  // namespace quillmere
