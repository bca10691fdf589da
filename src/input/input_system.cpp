// Event routing, element state, the per-frame mask and hotkey dispatch.
#include "input/input_system.h"

#include "input/binding_text.h"

#include <algorithm>
#include <cstdlib>

namespace quillmere {
namespace {

// The default source for keys and mouse buttons, read from SDL's current state and not from
// events. Codes beyond SDL's key array, or outside the 32 bits of the mouse mask, read as not
// pressed.
bool sdl_host_reader(const InputElement& e) {
  if (e.kind == ElementKind::key) {
    int count = 0;
    const bool* keys = SDL_GetKeyboardState(&count);
    return keys && e.code >= 0 && e.code < count && keys[e.code];
  }
  if (e.kind == ElementKind::mouse_button && e.code >= 1 && e.code <= 32)
    return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_MASK(e.code)) != 0;
  return false;
}

// The comparison is strict: with a threshold of 16000, 16000 is not pressed and 16001 is; for
// direction -1 it takes -16001.
bool beyond(int value, int direction, int threshold) { return direction > 0 ? value > threshold : value < -threshold; }

// An index past the recorded flags counts as not covered, so the input is read raw.
bool covered(const std::vector<bool>& set, int index) {
  return static_cast<std::size_t>(index) < set.size() && set[static_cast<std::size_t>(index)];
}

}  // namespace

// Opens the controllers that are already connected, with or without a layout, and shows no notice
// for them. SDL's added events for the same ids later find them open and do nothing. SDL's
// joystick and gamepad support must be running by now.
InputSystem::InputSystem(SettingsIO io, bool hotkeys_enabled)
    : io_(std::move(io)), hotkeys_enabled_(hotkeys_enabled), host_reader_(sdl_host_reader) {
  set_ = load_bindings(io_);
  int count = 0;
  SDL_JoystickID* ids = SDL_GetJoysticks(&count);
  for (int i = 0; ids && i < count; ++i) open_device(ids[i], true);
  SDL_free(ids);
}

// Closes the devices without a notice or callback. SDL must still be running, so the object has to
// go before SDL is shut down.
InputSystem::~InputSystem() {
  for (const InputDevice& device : devices_) {
    if (device.gamepad) SDL_CloseGamepad(device.gamepad);
    else SDL_CloseJoystick(device.joystick);
  }
}

// Takes every SDL event. Device events come first, even if the app handled them, so devices_ stays
// right. An active capture is served next, ahead of the hotkeys, so a press being bound does not
// also fire an action. Returns whether a capture or hotkey used the event; device events give
// false.
bool InputSystem::handle_event(const SDL_Event& event, bool handled_by_app) {
  if (handle_device_event(event)) return false;
  if (handled_by_app) return false;
  // A new press is not the held one that was set aside: that one has been released since.
  if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat)
    std::erase(suppressed_, InputElement{ElementKind::key, static_cast<std::int32_t>(event.key.scancode), 0});
  if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN)
    std::erase(suppressed_, InputElement{ElementKind::pad_button, event.gbutton.button, 0});
  // Input from a controller that is not open here is dropped before it can reach a capture or a
  // hotkey.
  switch (event.type) {
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
      if (!find_device(event.gbutton.which)) return false;
      break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
      if (!find_device(event.gaxis.which)) return false;
      break;
    case SDL_EVENT_JOYSTICK_BUTTON_DOWN:
      if (!find_device(event.jbutton.which)) return false;
      break;
    case SDL_EVENT_JOYSTICK_AXIS_MOTION:
      if (!find_device(event.jaxis.which)) return false;
      break;
    case SDL_EVENT_JOYSTICK_HAT_MOTION:
      if (!find_device(event.jhat.which)) return false;
      break;
    default: break;
  }
  if (remap_step_ >= 0) return capture_button_event(event);
  if (capture_action_ >= 0) return capture_hotkey_event(event);
  // Tested after the captures, so controls can be remapped while hotkeys are off.
  if (!hotkeys_enabled_) return false;
  return dispatch_hotkey(event);
}

// Reads the live state of one element. Controller elements name no device, so any open pad that
// holds the input will do.
bool InputSystem::pressed(const InputElement& e) const {
  switch (e.kind) {
    case ElementKind::key:
    case ElementKind::mouse_button: return host_reader_ && host_reader_(e);
    case ElementKind::pad_button:
    case ElementKind::pad_axis:
      for (const InputDevice& device : devices_) {
        if (!device.gamepad) continue;
        if (e.kind == ElementKind::pad_button) {
          if (e.code >= 0 && e.code < SDL_GAMEPAD_BUTTON_COUNT &&
              SDL_GetGamepadButton(device.gamepad, static_cast<SDL_GamepadButton>(e.code)))
            return true;
        } else if (e.code >= 0 && e.code < SDL_GAMEPAD_AXIS_COUNT &&
                   beyond(SDL_GetGamepadAxis(device.gamepad, static_cast<SDL_GamepadAxis>(e.code)), e.direction,
                          set_.axis_threshold())) {
          return true;
        }
      }
      return false;
    case ElementKind::joy_button:
    case ElementKind::joy_axis:
    case ElementKind::joy_hat:
      for (const InputDevice& device : devices_) {
        // Raw inputs the layout covers are skipped here as in capture; otherwise one press could
        // count under both its gamepad and its raw name.
        if (e.kind == ElementKind::joy_button && e.code < SDL_GetNumJoystickButtons(device.joystick) &&
            !covered(device.covered_buttons, e.code) && SDL_GetJoystickButton(device.joystick, e.code))
          return true;
        if (e.kind == ElementKind::joy_axis && e.code < SDL_GetNumJoystickAxes(device.joystick) &&
            !covered(device.covered_axes, e.code) &&
            beyond(SDL_GetJoystickAxis(device.joystick, e.code), e.direction, set_.axis_threshold()))
          return true;
        // The hat value is tested bit by bit, so a diagonal presses both of its directions.
        if (e.kind == ElementKind::joy_hat && e.code < SDL_GetNumJoystickHats(device.joystick) &&
            !covered(device.covered_hats, e.code) && (SDL_GetJoystickHat(device.joystick, e.code) & e.direction))
          return true;
      }
      return false;
  }
  return false;
}

// Builds the button mask for a frame: a bit is set when any element bound to it is pressed and not
// suppressed. It changes state, dropping released elements from suppressed_ and handing turbo_ on,
// so it is not a plain query.
std::uint16_t InputSystem::gba_mask() {
  if (remapping()) return 0;
  // Suppression lasts until the element is let go. A key that chose a menu entry, say, stays
  // hidden from the game while it is held and works again with the next press.
  std::erase_if(suppressed_, [this](const InputElement& e) { return !pressed(e); });
  std::uint16_t mask = 0;
  for (int bit = 0; bit < gba_button_count; ++bit) {
    for (const InputElement& e : set_.buttons[bit]) {
      if (std::find(suppressed_.begin(), suppressed_.end(), e) != suppressed_.end()) continue;
      if (pressed(e)) {
        // The index in set_.buttons is the bit number, so an element in buttons[3] adds 8.
        mask = static_cast<std::uint16_t>(mask | (1u << bit));
        break;
      }
    }
  }
  // Opposite directions are cancelled before turbo is applied, and turbo_ carries its state from
  // one call to the next.
  return apply_turbo(cancel_opposites(mask), set_, turbo_);
}

// For actions that last while held, so it is polled and ignores suppression. The buttons of a
// chord may be on different pads here, unlike in dispatch_hotkey.
bool InputSystem::action_held(HotkeyAction action) const {
  if (remapping() || !hotkeys_enabled_) return false;
  // all_of is true for an empty chord, so without the empty test such a chord would count as held
  // forever.
  for (const Chord& chord : set_.of(action))
    if (!chord.empty() && std::all_of(chord.begin(), chord.end(), [this](const InputElement& e) { return pressed(e); }))
      return true;
  return false;
}

// Hides an element from gba_mask until it is released or pressed anew. The search keeps it in the
// list once.
void InputSystem::suppress(const InputElement& element) {
  if (std::find(suppressed_.begin(), suppressed_.end(), element) == suppressed_.end()) suppressed_.push_back(element);
}

// Sets aside the keys and pad buttons that are down now, so that they do not act in the game until
// pressed again. Scancode 0 is SDL's unknown key, so the loop starts at 1. Axes, mouse buttons and
// raw joystick inputs are not included.
void InputSystem::suppress_held_inputs() {
  for (int code = 1; code < SDL_SCANCODE_COUNT; ++code) {
    const InputElement key{ElementKind::key, code, 0};
    if (pressed(key)) suppress(key);
  }
  for (int button = 0; button < SDL_GAMEPAD_BUTTON_COUNT; ++button) {
    const InputElement pad{ElementKind::pad_button, button, 0};
    if (pressed(pad)) suppress(pad);
  }
}

// Fires at most one action per press and returns whether one was found. A key matches single-key
// hotkeys, and the first action in order wins.
bool InputSystem::dispatch_hotkey(const SDL_Event& event) {
  if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat) {
    const InputElement key{ElementKind::key, static_cast<std::int32_t>(event.key.scancode), 0};
    for (int a = 0; a < hotkey_action_count; ++a) {
      for (const Chord& chord : set_.hotkeys[a]) {
        if (chord.size() == 1 && chord[0] == key) {
          fire(static_cast<HotkeyAction>(a));
          return true;
        }
      }
    }
    return false;
  }
  if (event.type != SDL_EVENT_GAMEPAD_BUTTON_DOWN) return false;
  InputDevice* device = find_device(event.gbutton.which);
  if (!device || !device->gamepad) return false;
  const InputElement button{ElementKind::pad_button, event.gbutton.button, 0};
  // The longest held chord wins. If L alone and L with R are both bound, pressing L while R is
  // down fires the second. Among equal lengths the first found stays.
  const Chord* best = nullptr;
  int best_action = -1;
  for (int a = 0; a < hotkey_action_count; ++a) {
    for (const Chord& chord : set_.hotkeys[a]) {
      // The chord must contain the button just pressed; otherwise pressing an unrelated button
      // would fire a chord that is still held.
      if (std::find(chord.begin(), chord.end(), button) == chord.end()) continue;
      // The whole chord has to be down on the pad that sent the event; buttons on two pads do not
      // add up.
      const bool held = std::all_of(chord.begin(), chord.end(), [&](const InputElement& e) {
        return e.kind == ElementKind::pad_button && e.code >= 0 && e.code < SDL_GAMEPAD_BUTTON_COUNT &&
               SDL_GetGamepadButton(device->gamepad, static_cast<SDL_GamepadButton>(e.code));
      });
      if (held && (!best || chord.size() > best->size())) {
        best = &chord;
        best_action = a;
      }
    }
  }
  if (!best) return false;
  // best points into set_, so it is read before fire runs a handler that might change the
  // bindings. Suppressing the chord keeps its buttons from playing the game.
  for (const InputElement& e : *best) suppress(e);
  fire(static_cast<HotkeyAction>(best_action));
  return true;
}

// A handler that is not set makes its action do nothing. The press still counts as used, because
// dispatch_hotkey returns true either way.
void InputSystem::fire(HotkeyAction action) {
  switch (action) {
    case HotkeyAction::save_state:
      if (handlers_.save_state) handlers_.save_state();
      break;
    case HotkeyAction::save_new_slot:
      if (handlers_.save_new_slot) handlers_.save_new_slot();
      break;
    case HotkeyAction::load_state:
      if (handlers_.load_state) handlers_.load_state();
      break;
    case HotkeyAction::slot_prev:
      if (handlers_.change_slot) handlers_.change_slot(-1);
      break;
    case HotkeyAction::slot_next:
      if (handlers_.change_slot) handlers_.change_slot(+1);
      break;
    case HotkeyAction::fast_forward_toggle:
      // This state is kept here and not by a handler, so the notice is set here too.
      fast_forward_toggle_ = !fast_forward_toggle_;
      notice_ = fast_forward_toggle_ ? "Fast forward on" : "Fast forward off";
      break;
    case HotkeyAction::pause:
      if (handlers_.toggle_pause) handlers_.toggle_pause();
      break;
    case HotkeyAction::frame_advance:
      if (handlers_.frame_advance) handlers_.frame_advance();
      break;
    case HotkeyAction::screenshot:
      if (handlers_.screenshot) handlers_.screenshot();
      break;
    case HotkeyAction::mute:
      if (handlers_.toggle_mute) handlers_.toggle_mute();
      break;
    case HotkeyAction::volume_down:
      if (handlers_.change_volume) handlers_.change_volume(-1);
      break;
    case HotkeyAction::volume_up:
      if (handlers_.change_volume) handlers_.change_volume(+1);
      break;
    case HotkeyAction::fast_forward:
    case HotkeyAction::slow_motion:
    case HotkeyAction::rewind: break;  // these act while held, through action_held
  }
}

// The swap leaves notice_ empty, so a notice is handed out once. There is room for one: a newer
// notice replaces one not yet taken.
std::string InputSystem::take_notice() {
  std::string out;
  out.swap(notice_);
  return out;
}

std::string InputSystem::button_text(GbaButton button, int column) const {
  // The namespace is needed, since the plain name would find this member, which hides the free
  // function. Names follow the first gamepad connected at the time of the call.
  return quillmere::button_text(set_, button, column, first_gamepad_type());
}

std::string InputSystem::hotkey_text(HotkeyAction action, int column) const {
  return quillmere::hotkey_text(set_, action, column, first_gamepad_type());
}

}  // namespace quillmere
