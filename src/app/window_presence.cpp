/*
 * Folds SDL's window events into four independent flags, which away() later weighs against the
 * player's rules.
 */
#include "app/window_presence.h"

namespace quillmere {

void WindowPresence::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_WINDOW_FOCUS_GAINED: focused_ = true; break;
    case SDL_EVENT_WINDOW_FOCUS_LOST: focused_ = false; break;
    case SDL_EVENT_WINDOW_MINIMIZED: minimised_ = true; break;
    case SDL_EVENT_WINDOW_RESTORED:
    // Maximised clears the flag too: a window brought back straight to full size is no longer
    // minimised.
    case SDL_EVENT_WINDOW_MAXIMIZED: minimised_ = false; break;
    case SDL_EVENT_WINDOW_HIDDEN: hidden_ = true; break;
    case SDL_EVENT_WINDOW_SHOWN: hidden_ = false; break;
    case SDL_EVENT_WINDOW_OCCLUDED: occluded_ = true; break;
    case SDL_EVENT_WINDOW_EXPOSED: occluded_ = false; break;
    default: break;
  }
}

}  // namespace quillmere
