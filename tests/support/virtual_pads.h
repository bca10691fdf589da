// SDL with its gamepad subsystem and virtual controllers that tests attach, press, rumble and
// detach, plus an input system whose keyboard is a set of held scancodes.
#pragma once

#include "input/input_system.h"
#include "support/memory_settings.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace quillmere::test {

struct VirtualPad {
  SDL_JoystickID id = 0;
  SDL_Joystick* handle = nullptr;
  int rumbles = 0;
  Uint16 low = 0, high = 0;

  // A gamepad whose raw buttons and axes are the standard ones in order, or (gamepad = false)
  // a joystick SDL knows no layout for, with 4 buttons, 2 axes and a hat.
  explicit VirtualPad(bool gamepad = true, const char* name = "Test Pad") {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = gamepad ? SDL_JOYSTICK_TYPE_GAMEPAD : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = gamepad ? SDL_GAMEPAD_AXIS_COUNT : 2;
    desc.nbuttons = gamepad ? SDL_GAMEPAD_BUTTON_COUNT : 4;
    desc.nhats = gamepad ? 0 : 1;
    desc.name = name;
    desc.userdata = this;
    desc.Rumble = [](void* self, Uint16 lo, Uint16 hi) {
      auto* pad = static_cast<VirtualPad*>(self);
      ++pad->rumbles;
      pad->low = lo;
      pad->high = hi;
      return true;
    };
    id = SDL_AttachVirtualJoystick(&desc);
    handle = SDL_OpenJoystick(id);
  }
  ~VirtualPad() { detach(); }
  void detach() {
    if (!handle) return;
    SDL_CloseJoystick(handle);
    SDL_DetachVirtualJoystick(id);
    handle = nullptr;
  }
  void button(int index, bool down) { SDL_SetJoystickVirtualButton(handle, index, down); }
  void axis(int index, Sint16 value) { SDL_SetJoystickVirtualAxis(handle, index, value); }
  void hat(int index, Uint8 value) { SDL_SetJoystickVirtualHat(handle, index, value); }
};

class InputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError(); }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    drain();
    input = std::make_unique<InputSystem>(settings.io());
    watch(*input);
  }
  void TearDown() override {
    input.reset();
    drain();
  }

  void watch(InputSystem& system) {
    system.set_host_reader([this](const InputElement& e) { return e.kind == ElementKind::key && keys.count(e.code); });
    system.set_handlers({[this] { fired += "save;"; }, [this] { fired += "new;"; }, [this] { fired += "load;"; },
                         [this](int delta) { fired += "slot" + std::to_string(delta) + ";"; }});
  }

  static void drain() {
    SDL_UpdateJoysticks();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
  }

  // Delivers what SDL has queued to the input system, as the application's loop does.
  void pump() {
    SDL_UpdateJoysticks();
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event)) input->handle_event(event, false);
  }

  bool key_event(SDL_Scancode code, bool down, bool repeat = false) {
    if (down) keys.insert(code);
    else keys.erase(code);
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.scancode = code;
    event.key.down = down;
    event.key.repeat = repeat;
    return input->handle_event(event, false);
  }

  // A gamepad plugged in and seen by the input system.
  std::unique_ptr<VirtualPad> plug(bool gamepad = true) {
    auto pad = std::make_unique<VirtualPad>(gamepad);
    pump();
    return pad;
  }

  MemorySettings settings;
  std::unique_ptr<InputSystem> input;
  std::set<int> keys;
  std::string fired;
};

}  // namespace quillmere::test
