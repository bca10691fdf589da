/*
 * Checks that ImGui's SDL back end can navigate menus with the pads the input system has opened,
 * and that it lets go of them on unplugging. The fixture joins the two through the input system's
 * callback for device changes, and a virtual pad supplies the presses.
 */
#include "support/virtual_pads.h"

#include "input/imgui_gamepads.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>

namespace quillmere {
namespace {

// Sets up a window, an ImGui context and the SDL back end without a renderer, then the input
// system whose pads are shared.
class ImGuiGamepads : public test::InputTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    window = SDL_CreateWindow("test", 320, 200, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ImGui::CreateContext();
    ImGui_ImplSDL3_InitForOther(window);
    test::InputTest::SetUp();
    // This must follow the base SetUp, which provides the input object.
    input->set_on_devices_changed([this] { share_gamepads_with_imgui(*input); });
  }
  void TearDown() override {
    test::InputTest::TearDown();
    // The back end is shut down while its context and window still exist.
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyWindow(window);
  }
  // Whether ImGui's platform back end reported the key down in its latest frame.
  static bool imgui_saw(ImGuiKey key) {
    // Old events are cleared because ImGui::NewFrame, which would consume them, is never called
    // here. It also lets a button that is still held be reported again, so two calls in a row can
    // ask about different keys.
    ImGui::GetCurrentContext()->InputEventsQueue.clear();
    ImGui_ImplSDL3_NewFrame();
    for (const ImGuiInputEvent& e : ImGui::GetCurrentContext()->InputEventsQueue)
      if (e.Type == ImGuiInputEventType_Key && e.Key.Key == key && e.Key.Down) return true;
    return false;
  }
  SDL_Window* window = nullptr;
};

TEST_F(ImGuiGamepads, MenusNavigateWithTheInputSystemsPads) {
  auto pad = plug();
  pad->button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, true);
  pad->button(SDL_GAMEPAD_BUTTON_SOUTH, true);
  pump();
  EXPECT_TRUE(imgui_saw(ImGuiKey_GamepadDpadDown));
  EXPECT_TRUE(imgui_saw(ImGuiKey_GamepadFaceDown));
  EXPECT_TRUE(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad);
  pad->detach();  // ImGui must not keep the closed pad
  pump();
  // Called just to run a back end frame, which refreshes the gamepad flag; the answer is not
  // needed.
  imgui_saw(ImGuiKey_GamepadDpadDown);
  EXPECT_FALSE(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad);
}

}  // namespace
}  // namespace quillmere
