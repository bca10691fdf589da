// Whether the window is in front of the player: it has the keyboard focus, and it is neither
// minimised nor hidden nor covered. The game pauses on these as the player chose ("Pause when the
// window loses focus", "Pause while minimised or hidden"), and the loop then waits on events instead
// of running frames and drawing.
#pragma once

#include "storage/settings_registry.h"

#include <SDL3/SDL_events.h>

namespace quillmere {

struct AwayRules {
  bool when_unfocused = settings::pause_focus_lost.fallback;
  bool when_hidden = settings::pause_hidden.fallback;
};

class WindowPresence {
 public:
  // Takes SDL's window events (any other event is ignored).
  void handle(const SDL_Event& event);
  bool focused() const { return focused_; }
  bool out_of_sight() const { return minimised_ || hidden_ || occluded_; }
  // Whether the game should stand still now.
  bool away(const AwayRules& rules) const {
    return (rules.when_hidden && out_of_sight()) || (rules.when_unfocused && !focused_);
  }

 private:
  // A new window counts as focused until told otherwise: without a window manager it is never
  // told that it gained the focus.
  bool focused_ = true;
  bool minimised_ = false;
  bool hidden_ = false;
  bool occluded_ = false;
};

}  // namespace quillmere
