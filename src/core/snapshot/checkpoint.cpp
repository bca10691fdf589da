#include "core/snapshot/checkpoint.h"

#include <utility>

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
  // Without a path the autosave check writes nothing and leaves the save marked dirty.
  std::filesystem::path held;
  held.swap(m.save_path);
  m.run_frame();
  held.swap(m.save_path);
}

}  // namespace quillmere
