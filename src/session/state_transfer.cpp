/*
 * Runs one slot's export or import through StateSlots and turns the outcome into a status line: on
 * failure the slot operation's own message with the flag true, otherwise a fixed sentence naming
 * the slot.
 */
#include "session/state_transfer.h"

#include "storage/state_slots.h"

#include <string>

namespace quillmere {

StatusLine export_state_to(StateSlots& slots, int slot, const std::filesystem::path& destination) {
  std::string message;
  if (!slots.export_slot(slot, destination, &message)) return {message, true};
  return {"Exported Slot " + std::to_string(slot) + ".", false};
}

StatusLine import_state_from(StateSlots& slots, int slot, const std::filesystem::path& source, const Machine& trial) {
  std::string message;
  if (!slots.import_slot(slot, source, trial, &message)) return {message, true};
  return {"Imported into Slot " + std::to_string(slot) + ".", false};
}

}  // namespace quillmere
