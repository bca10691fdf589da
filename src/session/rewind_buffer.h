// The rewind history: the newest machine snapshot in full and, behind it, a queue of deltas that each
// turn a snapshot back into the one taken before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "session/game_id.h"
#include "session/rewind_picture.h"

namespace quillmere {

struct Machine;

// A delta is a sequence of runs: LEB128 skip (bytes unchanged since the previous run), LEB128 length,
// then `length` bytes, each newer ^ older. A run ends before 8 consecutive equal bytes or at the end.
// Both spans must have the same size. An entry of the history is such a delta; for a machine snapshot
// it is preceded by the picture's row shifts and its runs over the picture are taken against the
// older picture as predicted from the newer one (rewind_picture.h).
void encode_delta(std::span<const std::uint8_t> newer, std::span<const std::uint8_t> older,
                  std::vector<std::uint8_t>& out);
// XORs the runs of `delta` into `image`. False when the delta is malformed (a varint longer than 64
// bits, a run past the end of the image or of the delta); the image is then partly changed.
bool apply_delta(std::span<const std::uint8_t> delta, std::span<std::uint8_t> image);

class RewindBuffer {
 public:
  // Ten seconds, the shortest length: one capture every second frame.
  static constexpr std::size_t entry_limit_running = 300;
  static constexpr std::size_t byte_limit_running = 64u << 20;
  static constexpr std::size_t entries_per_second = entry_limit_running / 10;
  // However long the history, its deltas never hold more than this: a picture that changes a lot
  // makes the history shorter, not the memory larger.
  static constexpr std::size_t byte_limit_longest = 256u << 20;
  static constexpr std::size_t entry_limit_initial = 900;
  static constexpr std::size_t byte_limit_initial = 256u << 20;

  // How far back the history reaches, in seconds of play (10 by default): 30 captures a second,
  // within 64 MiB of deltas for every 10 s up to byte_limit_longest. Takes effect at the next capture.
  void set_length(int seconds);
  std::size_t entry_limit() const { return running_entries_; }
  std::size_t byte_limit() const { return running_bytes_; }

  // Follows the game: another game than the history belongs to (a new game, a restart, an imported
  // battery save) clears the history and restarts the capture rhythm.
  void follow(GameId game);
  // Once per emulated frame: every second call snapshots the machine and pushes it.
  void capture(const Machine& machine);
  // Makes `snapshot` the newest, keeping the delta back to the previous one when sizes match.
  void push(std::span<const std::uint8_t> snapshot);
  // Goes back one entry and returns the snapshot to restore (valid until the next call), or an empty
  // span when there is no older history or the newest entry was malformed (the history is then gone).
  std::span<const std::uint8_t> step_back();
  void clear();

  bool has_history() const { return !entries_.empty(); }
  std::size_t entry_count() const { return entries_.size(); }
  // Bytes held by the deltas alone, and everything: the deltas, the newest snapshot and the buffers
  // kept for the next capture.
  std::size_t delta_bytes() const { return total_; }
  std::size_t memory_bytes() const;

 private:
  // Makes next_ the newest snapshot (next_ then holds the old base's storage for reuse).
  void push_next();
  // The entry from next_ back to base_ into scratch_, and its application turning base_ into the
  // older snapshot (false when the entry is malformed).
  void encode_entry();
  bool apply_entry(std::span<const std::uint8_t> entry);
  void trim();
  // Takes an entry out of the count and keeps its storage for the next one.
  void drop(std::vector<std::uint8_t>& entry);
  // Storage for an entry of `size` bytes: the last dropped entry's when it fits closely, else none yet.
  std::vector<std::uint8_t> take_storage(std::size_t size);

  // The snapshot is written into next_, compared with base_, and the two swap: no snapshot is copied
  // and, once both have grown to a snapshot's size, no capture allocates one.
  std::vector<std::uint8_t> base_;
  std::vector<std::uint8_t> next_;
  std::vector<std::uint8_t> scratch_;          // the delta being encoded; kept at its largest size
  std::vector<std::uint8_t> picture_scratch_;  // a predicted picture, or the newer one while it is replaced
  RowShift recent_shift_;                      // where the picture last moved, the first guess next time
  // The entry dropped last (the oldest, once the history is full): the next entry reuses its storage
  // when the sizes are close, as they are between consecutive frames, so such a capture allocates
  // nothing.
  std::vector<std::uint8_t> dropped_;
  std::deque<std::vector<std::uint8_t>> entries_;
  std::size_t total_ = 0;
  std::size_t running_entries_ = entry_limit_running;
  std::size_t running_bytes_ = byte_limit_running;
  std::size_t entry_limit_ = entry_limit_initial;
  std::size_t byte_limit_ = byte_limit_initial;
  GameId owner_ = no_game;
  int capture_counter_ = 0;
};

}  // namespace quillmere
