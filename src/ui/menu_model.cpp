/*
 * Keeps the menu's state and sizes free of drawing code. Registered pages gather in PanelState;
 * collect_pages turns them and the built-in ones into a fresh ordered list, and
 * resolve_current_page picks from that list. open_menu only leaves a request, which the next
 * resolve consumes.
 */
#include "ui/menu_model.h"

#include <algorithm>

namespace quillmere {

void register_page(PanelState& state, const std::string& name, std::function<void()> body, bool placed_first) {
  for (RegisteredPage& page : state.registry) {
    if (page.name == name) {
      // Only the body changes: the page keeps its place and its old placed_first, and the new
      // argument is ignored.
      page.body = std::move(body);
      return;
    }
  }
  state.registry.push_back({name, std::move(body), placed_first});
}

std::vector<Page> collect_pages(const PanelState& state, const BuiltinBodies& builtins) {
  std::vector<Page> pages;
  auto add = [&](const std::string& name, const std::function<void()>& body) {
    pages.push_back({name, page_description(name), body});
  };
  for (const RegisteredPage& page : state.registry)
    if (page.placed_first) add(page.name, page.body);
  add("Display", builtins.display);
  add("Sound", builtins.sound);
  add("Controls", builtins.controls);
  for (const RegisteredPage& page : state.registry)
    if (!page.placed_first) add(page.name, page.body);
  return pages;
}

std::string page_description(const std::string& name) {
  static const std::pair<const char*, const char*> descriptions[] = {
      {"Game", "Your game file, how it starts, and shortcuts."},
      {"Display", "How the game is drawn on your screen."},
      {"Sound", "How loud the game is."},
      {"Controls", "Keyboard and controller buttons, rumble, turbo, fast forward and shortcuts."},
      {"States", "Save states: save and load anywhere."},
      {"Cheats", "Optional changes to the game."},
      {"Achievements", "RetroAchievements sign-in and progress."},
      {"Updates", "Your version and new releases."},
      {"About", "Version, credits and licenses."},
  };
  for (const auto& [page, text] : descriptions)
    if (name == page) return text;
  return {};
}

void open_menu(PanelState& state, const std::string& page) {
  state.open = true;
  // An empty name leaves an earlier request or the current page in force.
  if (!page.empty()) state.requested_page = page;
}

// The result points into pages, so it is valid only while that vector lives unchanged; it is null
// only for an empty list. An unknown requested name is consumed too and ends at the first page.
const Page* resolve_current_page(PanelState& state, const std::vector<Page>& pages) {
  if (pages.empty()) return nullptr;
  if (!state.requested_page.empty()) {
    state.current_page = state.requested_page;
    state.requested_page.clear();
  }
  for (const Page& page : pages)
    if (page.name == state.current_page) return &page;
  state.current_page = pages.front().name;
  return &pages.front();
}

MenuSize menu_window_size(float display_width, float display_height) {
  float width = std::min(960.0f, display_width - 48.0f);
  float height = width / 1.5f;
  // Width leads until the height no longer fits: 1280x720 gives 960x640, while 800x480 first gives
  // 752 by about 501, then 648x432.
  if (height > display_height - 48.0f) {
    height = display_height - 48.0f;
    width = height * 1.5f;
  }
  // A display under 48 pixels would give negative sizes, which become 0.
  return {std::max(width, 0.0f), std::max(height, 0.0f)};
}

float nav_column_width(float window_width, float font_height) {
  // With a font height of 16 the floor is 176: a 960-wide window gets 230.4, a 600-wide one gets
  // 176 instead of 144.
  return std::max(window_width * 0.24f, font_height * 11.0f);
}

}  // namespace quillmere
