#include "ui/ui_frame.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include <cfloat>

namespace quillmere {
namespace {

// Mouse positions arrive in window units, from SDL's events and from the back end's own frame
// start; each is divided once, so events left queued for the next frame are not divided again.
void scale_queued_mouse_positions(float scale) {
  static ImU32 last_scaled_event = 0;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (ImGuiInputEvent& event : g.InputEventsQueue) {
    if (event.EventId <= last_scaled_event) continue;
    last_scaled_event = event.EventId;
    if (event.Type != ImGuiInputEventType_MousePos) continue;
    if (event.MousePos.PosX != -FLT_MAX) event.MousePos.PosX /= scale;
    if (event.MousePos.PosY != -FLT_MAX) event.MousePos.PosY /= scale;
  }
}

}  // namespace

void new_ui_frame(UiScaleState& state, SDL_Window* window, int menu_size) {
  int w = 1, h = 1;
  SDL_GetWindowSize(window, &w, &h);
  const UiScales scales = ui_scales_for(menu_size, float(w), float(h), SDL_GetWindowPixelDensity(window),
                                        SDL_GetWindowDisplayScale(window));
  state.scale = scales.scale;
  if (scales.font_scale != state.font_scale) {
    apply_theme(scales.font_scale);
    state.font_scale = scales.font_scale;
  }

  ImGui_ImplSDLRenderer3_NewFrame();
  ImGui_ImplSDL3_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(io.DisplaySize.x / state.scale, io.DisplaySize.y / state.scale);
  io.DisplayFramebufferScale =
      ImVec2(io.DisplayFramebufferScale.x * state.scale, io.DisplayFramebufferScale.y * state.scale);
  scale_queued_mouse_positions(state.scale);
  ImGui::NewFrame();
}

void render_ui_frame(SDL_Renderer* renderer) {
  ImGui::Render();
  // The SDL-renderer back end sends positions as they are, so the renderer's own scale magnifies them;
  // it then also leaves the clip rectangles to the renderer.
  const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
  float old_x = 1.0f, old_y = 1.0f;
  SDL_GetRenderScale(renderer, &old_x, &old_y);
  SDL_SetRenderScale(renderer, scale.x, scale.y);
  ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
  SDL_SetRenderScale(renderer, old_x, old_y);
}

}  // namespace quillmere
