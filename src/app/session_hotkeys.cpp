/*
 * Builds the save-state key handlers; each keeps its own copy of `playing` and asks it at every
 * press, while `session` is held by reference and must outlive them.
 */
#include "app/session_hotkeys.h"

namespace quillmere {

HotkeyHandlers session_hotkeys(GameSession& session, std::function<bool()> playing) {
  HotkeyHandlers handlers;
  handlers.save_state = [&session, playing] {
    if (playing()) session.quick_save();
  };
  handlers.save_new_slot = [&session, playing] {
    if (playing()) session.save_to_new_slot();
  };
  handlers.load_state = [&session, playing] {
    if (playing()) session.load_slot(session.current_slot());
  };
  handlers.change_slot = [&session, playing](int delta) {
    if (playing()) session.change_slot(delta);
  };
  return handlers;
}

}  // namespace quillmere
