/*
 * Passes the gamepads the input system has open to ImGui's SDL3 back end, as its manual list.
 */
#include "input/imgui_gamepads.h"

#include "input/input_system.h"

#include <imgui_impl_sdl3.h>

namespace quillmere {

void share_gamepads_with_imgui(const InputSystem& input) {
  std::vector<SDL_Gamepad*> pads = input.gamepads();
  ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_Manual, pads.data(), static_cast<int>(pads.size()));
}

}  // namespace quillmere
