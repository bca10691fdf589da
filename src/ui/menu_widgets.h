// The controls the settings pages are built from: the theme's widgets (toggle switches, section
// cards, help markers, buttons) that also note their focus identifier and label for the frame, so
// keyboard and controller navigation can find a page's first control, and tests can see which
// control has the focus.
#pragma once

#include "ui/menu_model.h"

#include <imgui.h>

#include <string>

namespace quillmere {

// Pages drawn between these two calls record their controls into `state.page_controls`.
void begin_page_controls(PanelState& state);
void end_page_controls();

// Records the control just submitted and gives it the focus when the page asked for its first one
// (help markers are recorded but never take that focus: a page starts on a control that does something).
void note_control(const char* label, bool may_take_first_focus = true);

bool menu_toggle(const char* label, bool* value);
// A secondary theme button as wide as its label needs.
bool menu_button(const char* label);
float menu_button_width(const char* label);
bool menu_radio(const char* label, bool active);
// A card with a title; the previous card, if one is open, ends first.
void menu_section(const char* title);
// Ends the page's last card.
void end_menu_sections();
// "(?)" on the same line; hovering shows the text wrapped at 28 font heights.
void menu_help(const std::string& text);
// A line in the disabled text style, wrapped to the page.
void menu_note(const char* text);
// Wrapped text in a colour, and in the small font with the dim colour (secondary lines).
void menu_coloured_text(const ImVec4& colour, const std::string& text);
void menu_small_text(const std::string& text, const ImVec4& colour);

}  // namespace quillmere
