// Keyboard and controller movement between the navigation column and the page, as pure decisions.
// Up and Down inside the column and every move inside a page are Dear ImGui's own navigation; this
// decides what crosses between the two, and when Back closes the menu.
#pragma once

#include "ui/menu_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere {

enum class NavKey { none, left, right, back };

struct NavAction {
  enum Kind { none, open_page, focus_current_row, close_menu } kind = none;
  std::string page;  // for open_page
};

// What a key does given where the focus was when it was pressed. `focus_in_page` is true when the
// focus is on a control of the page body.
NavAction navigation_key(PanelState& state, std::uint32_t focus_id, bool focus_in_page, NavKey key);

// Called once a frame with the current focus: true when a Left given to the page three frames ago
// did not move the focus, so the focus goes back to the current page's row.
bool pending_left_expired(PanelState& state, std::uint32_t focus_id);

// Keys the menu routes itself while it is open.
enum class MenuKey { f1, escape, other };
enum class MenuKeyRoute {
  capture,     // the binding capture takes it (Esc there keeps the current binding)
  popup,       // Dear ImGui gets it: the open popup closes itself, the text field stops editing
  close_menu,  // nothing else used it: the menu closes
  interface,   // an ordinary key for the menu's controls
};

// Where a key pressed while the menu is open goes. The capture, an open popup and a text field
// being edited see Esc before the menu does; F1 always closes the menu.
MenuKeyRoute route_menu_key(MenuKey key, bool capturing, bool popup_or_editing);

}  // namespace quillmere
