/*
 * Turns a machine's battery write state into words for the player. The watch and the notice for a
 * game about to end share one failure text, so both give the same reason and path.
 */
#include "session/battery_notice.h"

#include "core/machine.h"

namespace quillmere {

BatteryNotice battery_write_failure(const Machine& machine) {
  return BatteryNotice{"The game's save could not be written",
                       machine.save_write_error + ": " + machine.save_path.string() +
                           ". Your progress is kept in memory, and writing is tried again until it works.",
                       true};
}

UnwrittenSave unwritten_save(const Machine& machine) {
  UnwrittenSave save{battery_write_failure(machine), {}};
  save.at_exit = save.notice.title + ": " + machine.save_write_error + ": " + machine.save_path.string() +
                 ". The progress made since it was last written is lost.";
  return save;
}

std::optional<BatteryNotice> BatteryWriteWatch::observe(GameId game, const Machine& machine) {
  // A new game starts with nothing to report about the previous one.
  if (game != game_) {
    game_ = game;
    // Cleared before the comparison below, so a new game that already fails is reported at once,
    // and a working one doesn't announce the previous game's recovery.
    failing_ = false;
  }
  if (machine.save_write_failing == failing_) return std::nullopt;
  failing_ = machine.save_write_failing;
  if (failing_) return battery_write_failure(machine);
  return BatteryNotice{"The game's save is written again", "Saving works again; nothing was lost.", false};
}

}  // namespace quillmere
