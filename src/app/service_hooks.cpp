#include "app/service_hooks.h"

#include "core/machine.h"

namespace quillmere {

ToastKind achievement_toast_kind(int kind) {
    switch (kind) {
    case 1: return ToastKind::success;
    case 2: return ToastKind::error;
    case 3: return ToastKind::celebration;
    default: return ToastKind::info;
    }
}

Achievements::ToastSink achievement_toasts() {
    return [](const std::string& title, const std::string& text, const std::uint8_t* rgba, int width, int height,
              int duration_ms, int kind) {
        post_toast(title, text, rgba, width, height, duration_ms, achievement_toast_kind(kind));
    };
}

void save_and_quit_for_update(Machine* game, const std::function<void()>& quit) {
    // The battery first: it is the player's real progress and costs one small file write. The
    // automatic state is left to the quit, so the slot is written once and keeps its backup.
    if (game) game->flush_save();
    if (quit) quit();
}

}  // namespace quillmere
