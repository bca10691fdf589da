// How the achievements client and the updater reach the player and the game: achievement notices
// become notifications with their badge pictures, and finishing an update saves the game before the
// program quits and the new version starts.
#pragma once

#include "achievements/achievements.h"
#include "session/session_host.h"
#include "ui/toasts.h"

#include <functional>
#include <memory>

namespace quillmere {

class SessionActions;

// The session's view of the achievements client: its per-frame hooks and hardcore rules.
std::unique_ptr<AchievementHooks> achievement_hooks(Achievements& client);

// The achievements client's kinds: 0 information, 1 success, 2 warning, 3 celebration.
ToastKind achievement_toast_kind(int kind);

// Posts every achievement notice (unlocks, progress, leaderboards, sign-in, hardcore notices) to
// the notification queue, with the badge's RGBA pixels when it has one.
Achievements::ToastSink achievement_toasts();

// The updater's exit after an install: the game's battery file is written at once, then the
// program quits in its usual order (which writes the automatic save state once), after which the
// installed version starts. `session` may be null (none yet).
void save_and_quit_for_update(SessionActions* session, const std::function<void()>& quit);

}  // namespace quillmere
