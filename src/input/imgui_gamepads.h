// Dear ImGui opens no controller itself (its SDL3 back end runs in manual mode); the input
// system's open gamepads are shared with it so the d-pad, the left stick and the face buttons
// move through the menus. Call after ImGui's SDL3 back end is set up and whenever the input
// system's devices change.
#pragma once

namespace quillmere {

class InputSystem;

void share_gamepads_with_imgui(const InputSystem& input);

}  // namespace quillmere
