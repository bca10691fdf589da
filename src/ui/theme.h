// The interface's one look: the palette, the DM Sans fonts with the icons merged in, the Dear ImGui
// style and colours, and the interface scale that follows the display and the "Menu size" setting.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string_view>

namespace quillmere {

// 0xRRGGBB with an opacity.
constexpr ImVec4 rgb(std::uint32_t hex, float alpha = 1.0f) {
  return ImVec4(float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f, float(hex & 0xFF) / 255.0f,
                alpha);
}

struct Palette {
  ImVec4 background = rgb(0x1C0F0C);
  ImVec4 surface = rgb(0x261511);
  ImVec4 surface_raised = rgb(0x331D17);
  ImVec4 surface_high = rgb(0x42271F);
  ImVec4 border = rgb(0xF0B496, 0.15f);
  ImVec4 text = rgb(0xFFF6EE);
  ImVec4 text_dim = rgb(0xD6B8A6);
  ImVec4 text_muted = rgb(0x9E8070);
  ImVec4 accent = rgb(0xF06E04);
  ImVec4 accent_hover = rgb(0xF7963C);
  ImVec4 accent_active = rgb(0xD65006);
  ImVec4 accent_tint = rgb(0xF06E04, 0.16f);
  ImVec4 on_accent = rgb(0x1E0C04);
  ImVec4 warning = rgb(0xF7BE28);
  ImVec4 success = rgb(0x34D399);
  ImVec4 error = rgb(0xF87171);
  ImVec4 danger = rgb(0x962814);
};
inline constexpr Palette palette{};

// `from` moved the fraction t toward `to` (alpha included).
ImVec4 mix(const ImVec4& from, const ImVec4& to, float t);
// The colour with its opacity replaced.
ImVec4 with_alpha(const ImVec4& colour, float alpha);

// Icons of the embedded icon font, as UTF-8 text to put before a label.
inline constexpr const char* icon_folder_open = "\uE247";  // Choose ROM...
inline constexpr const char* icon_quit = "\uE112";
inline constexpr const char* icon_play = "\uE140";     // Resume, Continue, Play
inline constexpr const char* icon_restart = "\uE14C";  // Restart, Play from the title screen
inline constexpr const char* icon_settings = "\uE158";

// Text sizes in interface pixels.
inline constexpr float body_font_size = 17.0f;
inline constexpr float small_font_size = 15.0f;
inline constexpr float semibold_font_size = 17.0f;
inline constexpr float title_font_size = 30.0f;

// The four fonts of the last apply_theme (null before it).
ImFont* body_font();      // DM Sans Regular 17: default text
ImFont* small_font();     // DM Sans Regular 15: secondary lines, footers, descriptions
ImFont* semibold_font();  // DM Sans SemiBold 17: section headings, button labels
ImFont* title_font();     // DM Sans Bold 30: page titles, the product name

// Switches to one of the fonts above at its own size; ImGui::PopFont ends it.
void push_font(ImFont* font);

// Loads the fonts for font scale s (rasterised for s device pixels per interface pixel, shown at
// interface size), then resets the style and applies the theme's sizes and colours.
// A scale that is not positive counts as 1.
void apply_theme(float font_scale);

// The interface scale for a window of w x h window units on a display of scale c (the system's
// content scale, without the pixel density), in steps of 1/8 between 1 and 4.
float compute_ui_scale(int menu_size_index, float w, float h, float c);

// What one frame uses: the interface scale and the font scale the fonts are built for.
struct UiScales {
  float scale = 1.0f;
  float font_scale = 1.0f;
};
// From SDL's window size, pixel density and display scale (which includes the density).
UiScales ui_scales_for(int menu_size_index, float w, float h, float pixel_density, float display_scale);

}  // namespace quillmere
