// The interface's own widgets, drawn by hand in the theme's colours: large buttons, toggle switches,
// section cards, help markers, the centred windows of the launcher, the backdrop and the logo.
// Sizes are in interface pixels.
#pragma once

#include <SDL3/SDL.h>
#include <imgui.h>

namespace quillmere {

enum class ButtonStyle {
  primary = 0,    // accent fill, dark text
  secondary = 1,  // raised surface with an outline
  quiet = 2,      // only a fill while hovered or held
};

// A button of `size` (a width of 0 or less: the remaining width; a height of 0 or less: a frame's) with its label (text
// after "##" is only the id) and an optional icon before it; a 2-pixel outline in the warning colour marks keyboard
// focus. Returns true when pressed.
bool theme_button(const char* label, ImVec2 size, ButtonStyle style, const char* icon = nullptr);

// A button's colours. Disabled buttons of every style look alike: an outlined surface with dim
// text, never the accent that invites a click.
struct ButtonColours {
  ImVec4 fill, text;
  bool outline = false;
};
ButtonColours button_colours(ButtonStyle style, bool hovered, bool held, bool disabled);

// A switch track with the label after it; clicking either flips `value`. Returns true when flipped.
bool toggle_switch(const char* label, bool* value);

// Ends the previous section's card (if one is open) and begins a new one with `title`.
void section_heading(const char* title);
// Ends the open section card, if any (the page frame calls this at the end of a page).
void end_section();

// "(?)" on the same line; its tooltip shows `text`. With a height, it is centred on an item that tall
// instead of sitting on the text line.
void help_marker(const char* text, float beside_height = 0.0f);
// A help text as a tooltip now, and as one while the last item has the keys' focus.
void help_tooltip(const char* text);
void help_tooltip_while_focused(const char* text);

// In a row of buttons, before the second and later ones: stays on the line when an item `width`
// wide still fits left of the right edge of the space the items are drawn in (the window's, or the
// table column's), else lets it start the next line. A narrow window or a large menu size so wraps
// the row instead of cutting its last buttons off.
void same_line_if_fits(float width);
// Whether an item `width` wide that starts `spacing` after `after_x` ends at or before `right_edge`.
bool fits_on_line(float after_x, float spacing, float width, float right_edge);

// Esc, or the controller's B, pressed this frame: a modal popup calls this beside its "Cancel" (or
// "Close") so the key closes the popup, as Dear ImGui already does for the other popups.
bool cancel_key_pressed();

// Begins a fixed window at the display's centre, `width` wide with automatic height; always pair
// with ImGui::End().
bool centered_window(const char* name, float width);

// One line of text centred in the window's content width (wrapped and centred line by line when
// wider), in `font` (null: the current one) and `colour`.
void centered_text(const char* text, ImFont* font, const ImVec4& colour);

// The theme's background with its two glows over the whole display (for screens without a picture).
void draw_backdrop();

// Makes the logo's texture from the embedded picture and keeps the renderer for the backdrop's
// (at window creation); the release frees both (at shutdown).
bool load_interface_pictures(SDL_Renderer* renderer);
void release_interface_pictures();
// The logo centred in the window at `height` (60 on the launcher, 26 in the settings menu); without
// the texture, the name in the title font.
void draw_logo(float height = 60.0f);

// The picture of a game behind the launcher: scaled to cover the whole render output, smoothly, tinted
// (colour modulation 120, 105, 150) and darkened toward the bottom with the background colour so the
// windows over it stay readable. Drawn with the renderer before the interface.
void draw_picture_backdrop(SDL_Renderer* renderer, SDL_Texture* picture);

}  // namespace quillmere
