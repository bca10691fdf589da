// The settings menu's model without any drawing: the page registry and its display order, the page
// descriptions, the window size rule and the state the interface keeps between frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillmere {

class Config;

struct Page {
  std::string name;
  std::string description;
  std::function<void()> body;
};

struct RegisteredPage {
  std::string name;
  std::function<void()> body;
  bool placed_first = false;
};

// One row of the navigation column as drawn this frame: its focus identifier and the page it opens
// (empty for "Resume game", "Close" and "Quit to launcher"; the first page for "Settings").
struct NavRow {
  std::uint32_t focus_id = 0;
  std::string page;
  bool page_row = false;  // one of the page rows under "Settings"
  bool cut_off = false;   // a page control that reaches past the right edge of where it is drawn
};

struct PendingLeft {
  int frames_left = 0;  // 0: nothing pending
  std::uint32_t focus_id = 0;
};

struct PanelState {
  bool open = false;
  std::string requested_page;
  std::string current_page;
  std::function<void()> resume_action;  // set while a game is open
  std::function<void()> quit_action;    // set while a game is open
  std::vector<NavRow> nav_rows, previous_nav_rows;
  bool focus_page_request = false;
  std::string focus_row_request;  // a page name: its navigation row takes the focus next frame
  PendingLeft pending_left;
  std::vector<NavRow> page_controls;  // this frame's page controls: focus id and label
  std::vector<RegisteredPage> registry;
};

// Appends a page, or replaces the body of the registered page of the same name.
void register_page(PanelState& state, const std::string& name, std::function<void()> body, bool placed_first);

// The pages in display order: the registered pages placed first, the built-in "Display", "Sound"
// and "Controls" (bodies given by the caller), then the other registered pages in registration order.
struct BuiltinBodies {
  std::function<void()> display, sound, controls;
};
std::vector<Page> collect_pages(const PanelState& state, const BuiltinBodies& builtins);

std::string page_description(const std::string& name);

// Sets open and, when a name is given, the page to show on the next frame.
void open_menu(PanelState& state, const std::string& page = {});

// The page shown this frame: the requested one when set (then cleared), else the current one, and
// the first page when that names no page. Updates current_page.
const Page* resolve_current_page(PanelState& state, const std::vector<Page>& pages);

struct MenuSize {
  float width = 0, height = 0;
};
// The window keeps 3:2 within 48 pixels of the display's edges and is at most 960 wide.
MenuSize menu_window_size(float display_width, float display_height);

// Width of the navigation column: 24% of the window, but at least 11 font heights.
float nav_column_width(float window_width, float font_height);

}  // namespace quillmere
