// What the player is told about the battery file: a notice when writing it starts failing (with the
// reason, once per streak of failures) and one when it works again.
#pragma once

#include "session/game_id.h"

#include <optional>
#include <string>

namespace quillmere {

struct Machine;

struct BatteryNotice {
  std::string title;
  std::string detail;
  bool error = false;
};

// The notice of a machine whose battery file could not be written (its last write's reason).
BatteryNotice battery_write_failure(const Machine& machine);

// A game about to end whose save memory holds progress its battery file lacks: the notice, and the
// one line a program that ends without asking prints (the progress is lost then).
struct UnwrittenSave {
  BatteryNotice notice;
  std::string at_exit;
};
UnwrittenSave unwritten_save(const Machine& machine);

class BatteryWriteWatch {
 public:
  // Called after each emulated frame of `game`; a notice only when its machine's write state changed.
  std::optional<BatteryNotice> observe(GameId game, const Machine& machine);

 private:
  GameId game_ = no_game;
  bool failing_ = false;
};

}  // namespace quillmere
