/*
 * Decides what a key does when it crosses between the navigation column and the page, with
 * PanelState::pending_left carrying an undecided Left from navigation_key to the per-frame
 * pending_left_expired.
 */
#include "ui/menu_navigation.h"

namespace quillmere {

namespace {
constexpr int left_wait_frames = 3;
}

NavAction navigation_key(PanelState& state, std::uint32_t focus_id, bool focus_in_page, NavKey key) {
  if (key == NavKey::none || focus_id == 0) return {};
  // Last frame's rows tell whether the focus is in the column; a match settles the key here, so
  // `focus_in_page` is not consulted.
  for (const NavRow& row : state.previous_nav_rows) {
    if (row.focus_id != focus_id) continue;
    if (key == NavKey::back) return {NavAction::close_menu, {}};
    if (key == NavKey::right && !row.page.empty()) return {NavAction::open_page, row.page};
    return {};
  }
  if (!focus_in_page) return {};
  if (key == NavKey::back) {
    state.pending_left = {};
    return {NavAction::focus_current_row, {}};
  }
  if (key == NavKey::left) state.pending_left = {left_wait_frames, focus_id};
  return {};
}

bool pending_left_expired(PanelState& state, std::uint32_t focus_id) {
  if (state.pending_left.frames_left <= 0) return false;
  if (focus_id != state.pending_left.focus_id) {
    state.pending_left = {};  // the page used the key
    return false;
  }
  // With the focus unmoved the count goes 3, 2, 1, 0: the third call returns true, and later ones
  // stop at the first test.
  return --state.pending_left.frames_left == 0;
}

MenuKeyRoute route_menu_key(MenuKey key, bool capturing, bool popup_or_editing) {
  if (key == MenuKey::f1) return MenuKeyRoute::close_menu;
  if (capturing) return MenuKeyRoute::capture;
  if (key == MenuKey::other) return MenuKeyRoute::interface;
  return popup_or_editing ? MenuKeyRoute::popup : MenuKeyRoute::close_menu;
}

}  // namespace quillmere
