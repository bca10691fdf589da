// A checkpoint for frames that must leave no trace (run-ahead): taken, a few frames run, restored.
// Restoring gives the machine back exactly as it was taken, so that it goes on as if those frames had
// never run; that includes what a state load deliberately restarts (the battery's pending write and
// its one-second countdown, the sound not yet taken). Unlike a snapshot it is a plain copy. Of EWRAM,
// IWRAM, VRAM and the save memory, taking and restoring copy only the 64-byte blocks written since the
// checkpoint last took or restored on that machine (memory/store_marks.h); the rest of the state is
// small and copied whole. The frames run while it is held write no battery file.
#pragma once

#include "core/machine.h"

#include <memory>

namespace quillmere {

class Checkpoint {
 public:
  Checkpoint();
  ~Checkpoint();
  Checkpoint(const Checkpoint&) = delete;
  Checkpoint& operator=(const Checkpoint&) = delete;

  // The first call sizes the copy; later ones allocate nothing.
  void take(Machine& m);
  // Puts m back as it was taken. False when nothing was taken (m is then left as it was).
  bool restore(Machine& m);

 private:
  struct State;
  // Makes the marked RAM of the machine and of the copy the same, one way or the other: all of it
  // when the marks are not the ones this checkpoint left (another machine, another checkpoint, or
  // writes that leave no marks, such as a snapshot load or a reset).
  void sync_marked_ram(Machine& m, bool into_machine);

  std::unique_ptr<State> state_;
  bool taken_ = false;
  u64 ticket_ = 0;  // what the last take or restore left in the machine's store_watch
};

// One frame whose battery writes are held back: the save memory may change, but the file stays as
// the real frames left it.
void run_frame_without_battery_writes(Machine& m);

}  // namespace quillmere
