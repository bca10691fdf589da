/*
 * Draws the interface's own controls and pictures: buttons, switches, section cards, help texts,
 * centred text, the backdrop and the logo. The button and the switch submit an invisible Dear
 * ImGui button for input and focus, then paint their look over its rectangle. section_heading
 * opens a card that stays open until the next heading or end_section, so a page must finish with
 * end_section. load_interface_pictures supplies the renderer and the logo; until then, or when a
 * texture can't be made, the backdrop is drawn as circles and the logo as text.
 * release_interface_pictures must run before that renderer is destroyed.
 */
#include "ui/widgets.h"

#include <imgui_internal.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/output_format.h"
#include "ui/embedded_file.h"
#include "ui/theme.h"

namespace quillmere {
namespace {

ImVec2 add(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }
// GetColorU32 also applies the current style alpha, so hand-drawn shapes fade with the rest of
// their window.
ImU32 colour_u32(const ImVec4& colour) { return ImGui::GetColorU32(colour); }

// True while a card's child window and its pushed item width still have to be closed.
bool section_open = false;

// The size is that of the cropped picture in pixels; draw_logo uses only its proportions.
struct Logo {
  SDL_Texture* texture = nullptr;
  float width = 0, height = 0;
};
Logo logo;

ImTextureRef texture_ref(SDL_Texture* texture) {
  return ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(texture)));
}

// A glow is 32 filled circles sharing a centre, radii R x k / 32, each of the colour at strength / 32
// opacity: their opacities add up toward the middle.
struct Glow {
  ImVec2 centre;
  float radius;
  ImVec4 colour;
  float strength;
};

// Centres follow the window's proportions and radii its longer side: 1280 x 800 gives radius 704
// at (960, 160) and radius 576 at (192, 760). The order counts, as the second glow is blended over
// the first.
std::array<Glow, 2> glows(float w, float h) {
  const float larger = std::max(w, h);
  return {Glow{ImVec2(w * 0.75f, h * 0.20f), 0.55f * larger, palette.danger, 0.9f},
          Glow{ImVec2(w * 0.15f, h * 0.95f), 0.45f * larger, palette.accent, 0.25f}};
}

// Sixty-four large translucent circles a frame cost a software renderer seconds, so the backdrop is
// worked out once per size, pixel by pixel, at a quarter of the size and drawn smoothed. A point
// inside n of a glow's circles is the colour blended over itself n times.
constexpr float backdrop_reduction = 4.0f;

// The size is the reduced one the texture was made for; draw_backdrop compares it to decide when
// to rebuild.
struct Backdrop {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
};
Backdrop backdrop;

// Expects a renderer and a size of at least 1 x 1, both ensured by draw_backdrop. If the texture
// can't be made the pointer stays null, so that frame draws circles and the next tries again.
void make_backdrop(int w, int h) {
  if (backdrop.texture) SDL_DestroyTexture(backdrop.texture);
  backdrop.texture = nullptr;
  std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * 4);
  const auto rings = glows(float(w), float(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float r = palette.background.x, g = palette.background.y, b = palette.background.z;
      for (const Glow& glow : rings) {
        // The half moves the sample to the pixel's centre.
        const float dx = float(x) + 0.5f - glow.centre.x, dy = float(y) + 0.5f - glow.centre.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance > glow.radius) continue;
        // Halfway out, ceil gives 16 and 32 - 16 + 1 = 17 circles cover the point; at the rim it
        // is 1. At the exact centre the formula gives 33, hence the cap at 32 below.
        const int covering = 32 - int(std::ceil(32.0f * distance / glow.radius)) + 1;  // circles k >= 32 d / R
        // The share of the underlying colour left after that many layers. For strength 0.9 one
        // layer keeps about 0.972, and all 32 keep about 0.40, so the middle is some 60% glow.
        const float keep = std::pow(1.0f - glow.strength / 32.0f, float(std::min(covering, 32)));
        r = glow.colour.x + (r - glow.colour.x) * keep;
        g = glow.colour.y + (g - glow.colour.y) * keep;
        b = glow.colour.z + (b - glow.colour.z) * keep;
      }
      std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      p[0] = std::uint8_t(std::lround(r * 255.0f));
      p[1] = std::uint8_t(std::lround(g * 255.0f));
      p[2] = std::uint8_t(std::lround(b * 255.0f));
      p[3] = 255;
    }
  }
  backdrop.texture = SDL_CreateTexture(backdrop.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!backdrop.texture) return;
  SDL_UpdateTexture(backdrop.texture, nullptr, pixels.data(), w * 4);
  SDL_SetTextureScaleMode(backdrop.texture, SDL_SCALEMODE_LINEAR);
  backdrop.width = w;
  backdrop.height = h;
}

// A keyboard-reachable invisible button whose focus outline the widget draws itself, so Dear ImGui's
// own square one is left out.
bool invisible_button_without_nav_cursor(const char* label, ImVec2 size) {
  ImGui::PushStyleColor(ImGuiCol_NavCursor, ImVec4(0, 0, 0, 0));
  const bool pressed = ImGui::InvisibleButton(label, size, ImGuiButtonFlags_EnableNav);
  ImGui::PopStyleColor();
  return pressed;
}

}  // namespace

// Disabled is settled first and overrides the style. Held is tested before hovered because a
// pressed button is normally both.
ButtonColours button_colours(ButtonStyle style, bool hovered, bool held, bool disabled) {
  const Palette& p = palette;
  if (disabled) return {p.surface_raised, p.text_dim, true};
  switch (style) {
    case ButtonStyle::primary:
      return {held ? p.accent_active : hovered ? p.accent_hover : p.accent, p.on_accent, false};
    case ButtonStyle::secondary:
      return {held ? mix(p.surface_raised, p.text, 0.08f) : hovered ? p.surface_high : p.surface_raised, p.text, true};
    case ButtonStyle::quiet: break;
  }
  return {(hovered || held) ? p.surface_raised : ImVec4(0, 0, 0, 0), (hovered || held) ? p.text : p.text_dim, false};
}

// A width that is not positive takes the rest of the line, and such a height the standard frame
// height. The label is also the ID, so two buttons with the same text in one ID scope need
// different "##" endings.
bool theme_button(const char* label, ImVec2 size, ButtonStyle style, const char* icon) {
  if (size.x <= 0.0f) size.x = ImGui::GetContentRegionAvail().x;
  if (size.y <= 0.0f) size.y = ImGui::GetFrameHeight();
  // Taken before the button is submitted, because that moves the cursor on.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max = add(min, size);
  const bool pressed = invisible_button_without_nav_cursor(label, size);
  const bool hovered = ImGui::IsItemHovered();
  const bool held = ImGui::IsItemActive();

  const Palette& p = palette;
  const ButtonColours colours =
      button_colours(style, hovered, held, (ImGui::GetItemFlags() & ImGuiItemFlags_Disabled) != 0);
  const ImVec4 fill = colours.fill, text = colours.text;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // A quiet button at rest has a fully transparent fill, so nothing is painted.
  if (fill.w > 0.0f) draw->AddRectFilled(min, max, colour_u32(fill), 12.0f);
  if (colours.outline) draw->AddRect(min, max, colour_u32(p.border), 12.0f, 0, 1.0f);
  // The focus ring lies 3 outside the button, so its corner radius is 12 + 3.
  if (ImGui::IsItemFocused()) {
    draw->AddRect(add(min, ImVec2(-3, -3)), add(max, ImVec2(3, 3)), colour_u32(p.warning), 15.0f, 0, 2.0f);
  }

  push_font(semibold_font());
  // Text from "##" on belongs to the ID only and is neither measured nor drawn.
  const char* label_end = ImGui::FindRenderedTextEnd(label);
  const float label_width = ImGui::CalcTextSize(label, label_end).x;
  const float icon_width = icon ? ImGui::CalcTextSize(icon).x : 0.0f;
  // An icon alone gets no gap, which would push it off centre.
  const float gap = icon && label_end != label ? 8.0f : 0.0f;
  const float line = ImGui::GetFontSize();
  // Icon, gap and label are centred as one: 16 + 8 + 76 = 100 in a button 200 wide starts 50 in.
  ImVec2 at((min.x + max.x - (icon_width + gap + label_width)) * 0.5f, (min.y + max.y - line) * 0.5f);
  if (icon) draw->AddText(at, colour_u32(text), icon);
  at.x += icon_width + gap;
  draw->AddText(at, colour_u32(text), label, label_end);
  ImGui::PopFont();
  return pressed;
}

// The label belongs to the clickable area. The value flips before the colours are chosen, so the
// switch shows its new state in the frame it is pressed; the return value is true in that frame.
bool toggle_switch(const char* label, bool* value) {
  const ImVec2 track(40.0f, 22.0f);
  const char* label_end = ImGui::FindRenderedTextEnd(label);
  const ImVec2 text = ImGui::CalcTextSize(label, label_end);
  const float gap = ImGui::GetStyle().ItemInnerSpacing.x;
  const float height = std::max(track.y, text.y);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const bool pressed =
      invisible_button_without_nav_cursor(label, ImVec2(track.x + (text.x > 0 ? gap + text.x : 0.0f), height));
  if (pressed) *value = !*value;
  const bool hovered = ImGui::IsItemHovered();

  const Palette& p = palette;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 track_min(min.x, min.y + (height - track.y) * 0.5f);
  const ImVec2 track_max = add(track_min, track);
  const ImVec4 fill =
      *value ? (hovered ? p.accent_hover : p.accent) : (hovered ? mix(p.surface_high, p.text, 0.08f) : p.surface_high);
  draw->AddRectFilled(track_min, track_max, colour_u32(fill), 11.0f);
  // The knob's centre is 11, half the track's height, from either end; with a radius of 8 it
  // leaves a margin of 3.
  const float knob_x = *value ? track_max.x - 11.0f : track_min.x + 11.0f;
  draw->AddCircleFilled(ImVec2(knob_x, track_min.y + 11.0f), 8.0f, colour_u32(*value ? p.on_accent : p.text));
  if (ImGui::IsItemFocused()) {
    draw->AddRect(add(track_min, ImVec2(-3, -3)), add(track_max, ImVec2(3, 3)), colour_u32(p.warning), 14.0f, 0, 2.0f);
  }
  if (label_end != label) {
    draw->AddText(ImVec2(track_max.x + gap, min.y + (height - text.y) * 0.5f), ImGui::GetColorU32(ImGuiCol_Text), label,
                  label_end);
  }
  return pressed;
}

// Does nothing without an open card, so section_heading can call it unconditionally. The item
// width was pushed inside the child window and has to be popped before EndChild.
void end_section() {
  if (!section_open) return;
  ImGui::PopItemWidth();
  ImGui::EndChild();
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  section_open = false;
}

void section_heading(const char* title) {
  end_section();
  ImGui::PushStyleColor(ImGuiCol_ChildBg, palette.surface);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20.0f, 16.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 12.0f);
  const float width = ImGui::GetContentRegionAvail().x - 6.0f;
  // Flattened: keyboard and controller moves pass between the cards of a page as if they were one.
  ImGui::BeginChild(title, ImVec2(width, 0.0f),
                    ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_AlwaysUseWindowPadding |
                        ImGuiChildFlags_NavFlattened);
  // The card has taken its padding, rounding and colour by now; popping them here keeps them from
  // windows opened inside it.
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  section_open = true;
  push_font(semibold_font());
  ImGui::TextUnformatted(title, ImGui::FindRenderedTextEnd(title));
  ImGui::PopFont();
  // At a font size of 17 controls are 238 wide, and take half the card once its content is
  // narrower than 476.
  ImGui::PushItemWidth(std::min(14.0f * ImGui::GetFontSize(), ImGui::GetContentRegionAvail().x * 0.5f));
}

// Call it directly after the control it explains: it reads that item's rectangle before submitting
// anything.
void help_marker(const char* text, float beside_height) {
  // As tall as the control it explains (or `beside_height`), with the text centred on it, so the
  // keys move to it from that control and back as they would between two controls.
  const ImVec2 beside_min = ImGui::GetItemRectMin();
  const float beside = beside_height > 0.0f ? beside_height : ImGui::GetItemRectSize().y;
  const ImVec2 text_size = ImGui::CalcTextSize("(?)");
  same_line_if_fits(text_size.x);
  // If the marker wrapped, the cursor is no longer level with the control, and the marker needs
  // only the height of its own text.
  const bool on_its_line = ImGui::GetCursorScreenPos().y == beside_min.y;
  const float height = on_its_line ? std::max(beside, text_size.y) : text_size.y;
  // A control of its own, so the keyboard and a controller reach it like any other and its text
  // shows while it has the focus; the mouse still shows it by hovering.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Every marker's button is called "help", so the text tells them apart.
  ImGui::PushID(text);
  ImGui::InvisibleButton("help", ImVec2(text_size.x, height), ImGuiButtonFlags_EnableNav);
  ImGui::PopID();
  ImGui::GetWindowDrawList()->AddText(ImVec2(at.x, at.y + (height - text_size.y) * 0.5f),
                                      ImGui::GetColorU32(ImGuiCol_TextDisabled), "(?)");
  // Hovering is tested first and focus only otherwise, so the tooltip is not filled twice in one
  // frame.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) help_tooltip(text);
  else help_tooltip_while_focused(text);
}

// Focus alone is not enough: a mouse click can leave it behind, so the tooltip also waits for the
// keyboard and controller cursor to be visible.
void help_tooltip_while_focused(const char* text) {
  if (ImGui::IsItemFocused() && ImGui::GetCurrentContext()->NavCursorVisible) help_tooltip(text);
}

void help_tooltip(const char* text) {
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// The half pixel absorbs rounding: 300 + 8 + 92 = 400 fits a right edge of 400, and a width of 93
// does not.
bool fits_on_line(float after_x, float spacing, float width, float right_edge) {
  return after_x + spacing + width <= right_edge + 0.5f;
}

// Goes between two items, with the width of the one to come. When it doesn't fit nothing is
// called, and the item falls on the next line, where the cursor already is.
void same_line_if_fits(float width) {
  const float right_edge = ImGui::GetCurrentWindow()->WorkRect.Max.x;
  if (fits_on_line(ImGui::GetItemRectMax().x, ImGui::GetStyle().ItemSpacing.x, width, right_edge)) ImGui::SameLine();
}

// Key repeat is off, so holding the key cancels once.
bool cancel_key_pressed() {
  return ImGui::IsKeyPressed(ImGuiKey_Escape, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false);
}

// The height of 0 fits the window to its content. The caller must call ImGui::End whatever this
// returns.
bool centered_window(const char* name, float width) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, palette.surface);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(28.0f, 28.0f));
  const bool open =
      ImGui::Begin(name, nullptr,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  return open;
}

// Breaks the lines itself, since each is centred by its own width and Dear ImGui's wrapping aligns
// them left. A null font keeps the current one; empty text draws nothing.
void centered_text(const char* text, ImFont* font, const ImVec4& colour) {
  if (font) push_font(font);
  const float available = ImGui::GetContentRegionAvail().x;
  const float left = ImGui::GetCursorPosX();
  const char* end = text + std::strlen(text);
  const char* line = text;
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  while (line < end) {
    const char* newline = static_cast<const char*>(std::memchr(line, '\n', std::size_t(end - line)));
    const char* limit = newline ? newline : end;
    const char* cut = ImGui::GetFont()->CalcWordWrapPosition(ImGui::GetFontSize(), line, limit, available);
    if (cut == line) cut = limit;  // a single word wider than the window still shows
    const float width = ImGui::CalcTextSize(line, cut).x;
    ImGui::SetCursorPosX(left + std::max(0.0f, (available - width) * 0.5f));
    ImGui::TextUnformatted(line, cut);
    // Spaces and newlines at a break are all skipped, so the next line is centred without them and
    // blank lines collapse: "a\n\nb" takes two lines.
    line = cut;
    while (line < end && (*line == ' ' || *line == '\n')) ++line;
  }
  ImGui::PopStyleColor();
  if (font) ImGui::PopFont();
}

void draw_backdrop() {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  // 1280 x 800 gives a 320 x 200 picture. The minimum of 1 covers a display size of zero.
  const int w = std::max(1, int(size.x / backdrop_reduction)), h = std::max(1, int(size.y / backdrop_reduction));
  if (backdrop.renderer && (!backdrop.texture || backdrop.width != w || backdrop.height != h)) make_backdrop(w, h);
  if (backdrop.texture) {
    draw->AddImage(texture_ref(backdrop.texture), ImVec2(0, 0), size);
    return;
  }
  // Without a renderer to keep the picture in, the glows are drawn as they are defined.
  draw->AddRectFilled(ImVec2(0, 0), size, colour_u32(palette.background));
  for (const Glow& glow : glows(size.x, size.y)) {
    const ImU32 layer = colour_u32(with_alpha(glow.colour, glow.strength / 32.0f));
    for (int k = 32; k >= 1; --k) draw->AddCircleFilled(glow.centre, glow.radius * float(k) / 32.0f, layer, 64);
  }
}

// False when the logo can't be decoded, has no visible pixel or gets no texture. The renderer is
// stored before any of that, so the backdrop picture works even then.
bool load_interface_pictures(SDL_Renderer* renderer) {
  release_interface_pictures();
  backdrop.renderer = renderer;
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for RGBA whatever the file holds, which the crop and the upload below rely
  // on.
  stbi_uc* pixels = stbi_load_from_memory(assets::logo_png.data, int(assets::logo_png.size), &w, &h, &channels, 4);
  if (!pixels) return false;
  // Crop to the pixels that show (alpha above 8), so the logo centres on what is drawn.
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (pixels[(y * w + x) * 4 + 3] > 8) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  // The bounds start inside out, so a picture with no visible pixel fails this test.
  if (right >= left && bottom >= top) {
    const int cw = right - left + 1, ch = bottom - top + 1;
    logo.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, cw, ch);
    if (logo.texture) {
      // Starts at the crop's first pixel but steps by the full picture's rows: with w = 100, top =
      // 10 and left = 5 that is pixel 1005, byte 4020.
      SDL_UpdateTexture(logo.texture, nullptr, pixels + (top * w + left) * 4, w * 4);
      SDL_SetTextureBlendMode(logo.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(logo.texture, SDL_SCALEMODE_LINEAR);
      logo.width = float(cw);
      logo.height = float(ch);
    }
  }
  stbi_image_free(pixels);
  return logo.texture != nullptr;
}

// Can be called repeatedly. It also forgets the renderer, so draw_backdrop uses circles until
// pictures are loaded again.
void release_interface_pictures() {
  if (logo.texture) SDL_DestroyTexture(logo.texture);
  logo = Logo{};
  if (backdrop.texture) SDL_DestroyTexture(backdrop.texture);
  backdrop = Backdrop{};
}

void draw_logo(float height) {
  const float available = ImGui::GetContentRegionAvail().x;
  if (logo.texture) {
    const float width = height * logo.width / logo.height;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (available - width) * 0.5f));
    ImGui::Image(texture_ref(logo.texture), ImVec2(width, height));
    return;
  }
  push_font(title_font());
  // The name is padded to about the logo's height: for 90 and a font size of 30, there is 30 above
  // and 30 below.
  const float space = std::max(0.0f, (height - ImGui::GetFontSize()) * 0.5f);
  ImGui::PopFont();
  ImGui::Dummy(ImVec2(0.0f, space));
  centered_text("Quillmere", title_font(), palette.accent);
  ImGui::Dummy(ImVec2(0.0f, space));
}

// Draws straight to the renderer and clears it first, so it has to come before anything else in
// the frame. Without a picture the plain background colour remains.
void draw_picture_backdrop(SDL_Renderer* renderer, SDL_Texture* picture) {
  int out_w = 1, out_h = 1;
  SDL_GetCurrentRenderOutputSize(renderer, &out_w, &out_h);
  const ImVec4& bg = palette.background;
  SDL_SetRenderDrawColorFloat(renderer, bg.x, bg.y, bg.z, 1.0f);
  SDL_RenderClear(renderer);
  if (!picture) return;

  float tw = screen_width, th = screen_height;
  SDL_GetTextureSize(picture, &tw, &th);
  // The larger ratio fills the output and crops the rest: a 240 x 160 picture on 1280 x 800 scales
  // by 5.33 to 1280 x 853, with about 27 cut off at the top and at the bottom.
  const float scale = std::max(float(out_w) / tw, float(out_h) / th);
  const SDL_FRect target{(float(out_w) - tw * scale) * 0.5f, (float(out_h) - th * scale) * 0.5f, tw * scale,
                         th * scale};
  // Smoothed and tinted toward a dusk violet; the texture is the game's own, so both are put back.
  SDL_ScaleMode previous = SDL_SCALEMODE_NEAREST;
  SDL_GetTextureScaleMode(picture, &previous);
  SDL_SetTextureScaleMode(picture, SDL_SCALEMODE_LINEAR);
  SDL_SetTextureColorMod(picture, 120, 105, 150);
  SDL_RenderTexture(renderer, picture, nullptr, &target);
  SDL_SetTextureColorMod(picture, 255, 255, 255);
  SDL_SetTextureScaleMode(picture, previous);

  // The background colour over it, 45% opaque at the top and 80% at the bottom.
  const SDL_FColor top{bg.x, bg.y, bg.z, 0.45f}, bottom{bg.x, bg.y, bg.z, 0.80f};
  const float w = float(out_w), h = float(out_h);
  // Clockwise from the top left. Two triangles share the diagonal from corner 0 to corner 2, and
  // the colours between the corners are interpolated into the gradient.
  const SDL_Vertex corners[4] = {
      {{0, 0}, top, {0, 0}}, {{w, 0}, top, {0, 0}}, {{w, h}, bottom, {0, 0}}, {{0, h}, bottom, {0, 0}}};
  const int triangles[6] = {0, 1, 2, 0, 2, 3};
  // Geometry without a texture uses the renderer's draw blend mode; with blending off, the
  // gradient would hide the picture completely.
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(renderer, nullptr, corners, 4, triangles, 6);
}

}  // namespace quillmere
