// The States page's export and import of one slot, as the file dialogs hand over the chosen path:
// the slot operation and the status line it leaves.
#pragma once

#include "session/session_actions.h"

#include <filesystem>

namespace quillmere {

class StateSlots;
struct Machine;

// "Exported Slot N." or why not.
StatusLine export_state_to(StateSlots& slots, int slot, const std::filesystem::path& destination);
// "Imported into Slot N." or why not; a refused file leaves the slot as it was.
StatusLine import_state_from(StateSlots& slots, int slot, const std::filesystem::path& source, const Machine& trial);

}  // namespace quillmere
