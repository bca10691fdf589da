// The save-state hotkeys as the session's actions: quick save, save to a new slot, quick load and slot
// selection, each only while `playing` says the game is played (not behind the menu or the launcher).
#pragma once

#include "input/input_system.h"
#include "session/game_session.h"

#include <functional>

namespace quillmere {

HotkeyHandlers session_hotkeys(GameSession& session, std::function<bool()> playing);

}  // namespace quillmere
