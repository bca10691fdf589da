/*
 * Builds the menu's fonts, colours and metrics for ImGui and works out how large the interface is
 * drawn. ui_scales_for turns the window and display figures into a layout scale and a font scale;
 * apply_theme takes a font scale, rebuilds the font atlas for it and resets the style. The font
 * getters return pointers into that atlas, so they are null before the first apply_theme and must
 * be asked again after a later one.
 */
#include "ui/theme.h"

#include <algorithm>
#include <cmath>

#include "ui/embedded_file.h"

namespace quillmere {
namespace {

struct Fonts {
  ImFont* body = nullptr;
  ImFont* small = nullptr;
  ImFont* semibold = nullptr;
  ImFont* title = nullptr;
};
Fonts fonts;

// One DM Sans face at `size` device pixels with the icons merged in at 0.95 of the size, moved down
// by 0.12 of it so they sit on the text's line.
ImFont* add_font(const EmbeddedFile& face, float size, int oversample) {
  ImGuiIO& io = ImGui::GetIO();
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes are part of the executable
  config.OversampleH = static_cast<ImS8>(oversample);
  config.OversampleV = 1;
  ImFont* font = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(face.data), int(face.size), size, &config);

  ImFontConfig icons;
  icons.FontDataOwnedByAtlas = false;
  // MergeMode adds the glyphs to the font added just before, so no other font may be added between
  // the two calls.
  icons.MergeMode = true;
  icons.OversampleH = static_cast<ImS8>(oversample);
  icons.OversampleV = 1;
  icons.GlyphOffset = ImVec2(0.0f, 0.12f * size);
  // ImGui keeps the pointer to this list instead of copying it, so the array must outlive the
  // call. It holds first and last code points in pairs and ends with 0.
  static const ImWchar icon_range[] = {0xE000, 0xE5FF, 0};
  icons.GlyphRanges = icon_range;
  io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(assets::icon_font.data), int(assets::icon_font.size),
                                 0.95f * size, &icons);
  return font;
}

// The sizes are interface pixels at scale 1. Colours that are not set here keep the ImGui defaults
// that apply_theme has just restored.
void apply_style(ImGuiStyle& style) {
  style.WindowPadding = ImVec2(24, 22);
  style.WindowRounding = 16;
  style.WindowBorderSize = 1;
  style.WindowTitleAlign = ImVec2(0.5f, 0.5f);
  style.ChildRounding = 12;
  style.ChildBorderSize = 1;
  style.PopupRounding = 10;
  style.PopupBorderSize = 1;
  style.FramePadding = ImVec2(12, 7);
  style.FrameRounding = 8;
  style.FrameBorderSize = 1;
  style.ItemSpacing = ImVec2(10, 10);
  style.ItemInnerSpacing = ImVec2(10, 6);
  style.ScrollbarSize = 10;
  style.ScrollbarRounding = 8;
  style.GrabMinSize = 14;
  style.GrabRounding = 8;
  style.TabRounding = 8;
  style.SeparatorTextBorderSize = 1;
  style.SeparatorTextPadding = ImVec2(0, 4);

  const Palette& p = palette;
  const ImVec4 clear(0, 0, 0, 0);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = p.text;
  c[ImGuiCol_TextDisabled] = p.text_muted;
  c[ImGuiCol_WindowBg] = p.background;
  c[ImGuiCol_PopupBg] = p.surface;
  c[ImGuiCol_ChildBg] = clear;
  c[ImGuiCol_BorderShadow] = clear;
  c[ImGuiCol_Border] = p.border;
  c[ImGuiCol_Separator] = p.border;
  c[ImGuiCol_SeparatorHovered] = p.border;
  c[ImGuiCol_SeparatorActive] = p.accent;
  c[ImGuiCol_CheckMark] = p.accent;
  c[ImGuiCol_SliderGrab] = p.accent;
  c[ImGuiCol_TextLink] = p.accent;
  c[ImGuiCol_SliderGrabActive] = p.accent_hover;
  for (ImGuiCol col : {ImGuiCol_FrameBg, ImGuiCol_Button, ImGuiCol_Tab, ImGuiCol_TableHeaderBg})
    c[col] = p.surface_raised;
  for (ImGuiCol col : {ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_ButtonHovered, ImGuiCol_HeaderHovered,
                       ImGuiCol_TabHovered, ImGuiCol_TabSelected}) {
    c[col] = p.surface_high;
  }
  c[ImGuiCol_ButtonActive] = mix(p.surface_high, p.text, 0.08f);
  c[ImGuiCol_Header] = p.accent_tint;
  c[ImGuiCol_HeaderActive] = with_alpha(p.accent, 0.25f);
  c[ImGuiCol_TitleBg] = p.background;
  c[ImGuiCol_TitleBgActive] = p.surface;
  c[ImGuiCol_ScrollbarBg] = clear;
  c[ImGuiCol_ScrollbarGrab] = with_alpha(p.text, 0.14f);
  c[ImGuiCol_ScrollbarGrabHovered] = with_alpha(p.text, 0.24f);
  c[ImGuiCol_ScrollbarGrabActive] = with_alpha(p.text, 0.32f);
  c[ImGuiCol_TableBorderStrong] = p.border;
  c[ImGuiCol_TableBorderLight] = p.border;
  c[ImGuiCol_TableRowBg] = clear;
  c[ImGuiCol_TableRowBgAlt] = with_alpha(p.text, 0.025f);
  c[ImGuiCol_TextSelectedBg] = with_alpha(p.accent, 0.35f);
  c[ImGuiCol_NavCursor] = p.warning;
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(p.background.x * 0.5f, p.background.y * 0.5f, p.background.z * 0.5f, 0.60f);
}

}  // namespace

// A t of 0 gives `from` and 1 gives `to`, alpha included; t is not clamped. From 0.2 to 1.0 at
// 0.08, a channel becomes 0.264.
ImVec4 mix(const ImVec4& from, const ImVec4& to, float t) {
  return ImVec4(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
                from.w + (to.w - from.w) * t);
}

ImVec4 with_alpha(const ImVec4& colour, float alpha) { return ImVec4(colour.x, colour.y, colour.z, alpha); }

ImFont* body_font() { return fonts.body; }
ImFont* small_font() { return fonts.small; }
ImFont* semibold_font() { return fonts.semibold; }
ImFont* title_font() { return fonts.title; }

// LegacySize is the size the font was added at, in device pixels, which FontScaleMain brings back
// to interface size. A null font with size 0 keeps the current font and size. The caller ends it
// with ImGui::PopFont.
void push_font(ImFont* font) { ImGui::PushFont(font, font ? font->LegacySize : 0.0f); }

void apply_theme(float font_scale) {
  const float s = font_scale > 0.0f ? font_scale : 1.0f;
  // Small glyphs gain from doubled horizontal sampling; from scale 2 on the glyphs are large
  // enough without it, and the atlas stays smaller.
  const int oversample = s < 2.0f ? 2 : 1;
  ImGuiIO& io = ImGui::GetIO();
  // Clear destroys the existing fonts, so this has to run between frames, and all four pointers
  // are replaced right after it.
  io.Fonts->Clear();
  fonts.body = add_font(assets::dm_sans_regular, body_font_size * s, oversample);
  fonts.small = add_font(assets::dm_sans_regular, small_font_size * s, oversample);
  fonts.semibold = add_font(assets::dm_sans_semibold, semibold_font_size * s, oversample);
  fonts.title = add_font(assets::dm_sans_bold, title_font_size * s, oversample);
  io.FontDefault = fonts.body;
  // Keyboard and controller players always see where the focus is.
  io.ConfigNavCursorVisibleAlways = true;

  ImGuiStyle& style = ImGui::GetStyle();
  // Starting from a fresh style makes repeated calls give the same result, with nothing left over
  // from the previous scale.
  style = ImGuiStyle();
  apply_style(style);
  // Fonts hold s device pixels per interface pixel; shown at 1/s they keep their interface size.
  style.FontSizeBase = body_font_size * s;
  style.FontScaleMain = 1.0f / s;
}

float compute_ui_scale(int menu_size_index, float w, float h, float c) {
  const float g = std::clamp(c > 0.0f ? c : 1.0f, 0.5f, 4.0f);
  w = std::max(w, 1.0f);
  h = std::max(h, 1.0f);
  float e = 1.0f;
  switch (menu_size_index) {
    case 1: e = 1.0f; break;
    case 2: e = 1.25f; break;
    case 3: e = 1.5f; break;
    case 4: e = 1.75f; break;
    case 5: e = 2.0f; break;
    // The automatic size grows with the window, measured against 1280 x 800 at the display's own
    // scale: 1920 x 1200 with c = 1 gives 1.5.
    default: e = std::clamp(std::min(w / g / 1280.0f, h / g / 800.0f), 1.0f, 4.0f); break;
  }
  // A 720 x 480 interface always fits the window.
  const float scale = std::clamp(std::min({h / 480.0f, w / 720.0f, g * e}), 1.0f, 4.0f);
  // The scale is rounded down to eighths: a limit of 1000 / 720 = 1.389 becomes 11 / 8 = 1.375.
  // The 0.001 keeps a value that float arithmetic left just under an eighth from dropping a whole
  // step.
  return std::floor(scale * 8.0f + 0.001f) / 8.0f;
}

UiScales ui_scales_for(int menu_size_index, float w, float h, float pixel_density, float display_scale) {
  const float density = pixel_density > 0.0f ? pixel_density : 1.0f;
  UiScales scales;
  // Dividing by the density leaves the part of the display scale that the pixel density does not
  // already supply. With both at 2 and an automatic 1280 x 800 window, the layout scale is 1 and
  // the fonts are built at 2.
  scales.scale = compute_ui_scale(menu_size_index, w, h, display_scale / density);
  scales.font_scale = std::min(6.0f, density * scales.scale);
  return scales;
}

}  // namespace quillmere
