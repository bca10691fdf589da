// Small pieces the States page, the Saves section and the Shortcut section share: their status line,
// coloured text, and theme buttons that the menu's keyboard and controller navigation knows about.
#pragma once

#include "session/session_actions.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <filesystem>
#include <string>

namespace quillmere {

void draw_status_line(const StatusLine& status);

// Wrapped text in a colour; in the small font when `small` is set.
void colored_text(const ImVec4& colour, const std::string& text, bool small = false);

// A theme button that the page's navigation records (its label up to "##" names it). A size of 0
// is as wide as the label and 36 pixels high.
bool page_button(const char* label, ImVec2 size, ButtonStyle style = ButtonStyle::secondary);

// The width page_button gives a label when no width is asked for.
float page_button_width(const char* label);

// "(?)" on the line of the last page button, centred on its height; hovering shows `text`.
void help_beside_button(const char* text);

// Creates the folder when needed and opens it in the system's file manager. Returns what to tell the
// player when it could not be opened (no xdg-open, say), naming the folder; empty when it opened.
std::string show_folder(const std::filesystem::path& folder);

std::string utf8_path(const std::filesystem::path& path);

}  // namespace quillmere
