// A snapshot for frames that must leave no trace (run-ahead). Restoring it puts back what a state load
// deliberately restarts: the battery's pending write and its one-second countdown. The frames run
// while it is held write no battery file.
#pragma once

#include "core/machine.h"

#include <vector>

namespace quillmere {

class Checkpoint {
public:
  // Reuses its buffer, so after the first call it allocates nothing.
  void take(const Machine& m);
  // False when the blob did not load (the machine is then left as it was).
  bool restore(Machine& m) const;

private:
  std::vector<u8> blob_;
  bool save_dirty_ = false;
  u32 dirty_frames_ = 0;
};

// One frame whose battery writes are held back: the save memory may change, but the file stays as
// the real frames left it.
void run_frame_without_battery_writes(Machine& m);

}  // namespace quillmere
