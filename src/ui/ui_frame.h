// The start of every interface frame: the interface scale for the window's display and the
// "Menu size" setting, fonts rebuilt when the pixel density they need changes, and Dear ImGui laid out
// in interface pixels (window size / scale) and drawn magnified by the scale.
#pragma once

#include <SDL3/SDL.h>

#include <string_view>

#include "ui/theme.h"

namespace quillmere {

struct UiScaleState {
  float scale = 1.0f;       // interface pixels to window units
  float font_scale = 0.0f;  // the fonts were last built for this (0: not yet)
};

// Replaces the back ends' new-frame calls and ImGui::NewFrame: computes the scale from the window
// and `menu_size` (settings::ui_size: 0 automatic, 1 to 5 the sizes from 100% to 200%), calls apply_theme when the font
// scale changed, starts the SDL3 and SDL-renderer back ends' frames and then Dear ImGui's, with the display size,
// framebuffer scale and queued mouse positions in interface pixels.
void new_ui_frame(UiScaleState& state, SDL_Window* window, int menu_size);

// Ends the interface frame and draws it with the renderer, magnified from interface pixels to the
// window's pixels.
void render_ui_frame(SDL_Renderer* renderer);

}  // namespace quillmere
