// The remap flows of the Controls page: one button, every button in turn, and hotkey captures
// (one key, or a chord of up to two controller buttons), plus clear, reset and cancel.
#include "input/input_system.h"

#include "input/binding_text.h"

#include <algorithm>
#include <cstdlib>

namespace quillmere {
namespace {

bool class_matches(CaptureClass wanted, const InputElement& e) {
  return wanted == CaptureClass::any || element_class(e) == wanted;
}

// The cast works because CaptureClass numbers its values like the columns of the Controls page;
// renumbering either one breaks the prompts.
int column_of(CaptureClass cls) { return static_cast<int>(cls); }

// SDL numbers the scancodes from F1 to F12 without gaps, so a range test is enough.
bool is_function_key(int scancode) { return scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12; }

}  // namespace

// remap_step_ is an index into remap_order, and a negative value means no button is being
// remapped.
std::optional<GbaButton> InputSystem::capturing_button() const {
  if (remap_step_ < 0) return std::nullopt;
  return remap_order[static_cast<std::size_t>(remap_step_)];
}

std::optional<HotkeyAction> InputSystem::capturing_hotkey() const {
  if (capture_action_ < 0) return std::nullopt;
  return static_cast<HotkeyAction>(capture_action_);
}

// Decides which axes may be captured at once. An axis already at half the threshold or more, such
// as a held stick, is disarmed until it comes back towards the centre. With a threshold of 16000,
// an axis at 9000 starts disarmed and one at 500 armed. The flags are kept per axis number, not
// per device, so one pad's deflected axis disarms that number for all pads.
void InputSystem::arm_axes() {
  const int rest = set_.axis_threshold() / 2;
  pad_axis_armed_.fill(true);
  raw_axis_armed_.fill(true);
  for (const InputDevice& device : devices_) {
    if (device.gamepad)
      for (int a = 0; a < SDL_GAMEPAD_AXIS_COUNT; ++a)
        if (std::abs(SDL_GetGamepadAxis(device.gamepad, static_cast<SDL_GamepadAxis>(a))) >= rest)
          pad_axis_armed_[static_cast<std::size_t>(a)] = false;
    // The flag array has a fixed size, so axes beyond it are not looked at; the capture code
    // ignores them as well.
    const int axes = std::min<int>(SDL_GetNumJoystickAxes(device.joystick), raw_axis_armed_.size());
    for (int a = 0; a < axes; ++a)
      if (std::abs(SDL_GetJoystickAxis(device.joystick, a)) >= rest)
        raw_axis_armed_[static_cast<std::size_t>(a)] = false;
  }
}

// The button has to be in remap_order: its position there becomes the current step, and a button
// not found would give an index past the end.
void InputSystem::start_remap_button(GbaButton button, CaptureClass cls) {
  end_capture();
  const auto step = std::find(remap_order.begin(), remap_order.end(), button) - remap_order.begin();
  remap_step_ = static_cast<int>(step);
  remap_single_ = true;
  moved_.clear();
  capture_class_ = cls;
  arm_axes();
}

// Starts at the first entry of remap_order and takes elements of any class. Captures change set_
// in memory; nothing is saved until advance_remap passes the last step.
void InputSystem::start_rebind_all() {
  end_capture();
  remap_step_ = 0;
  remap_single_ = false;
  moved_.clear();
  capture_class_ = CaptureClass::any;
  notice_ = "Rebinding controls. Esc keeps the current binding.";
  arm_axes();
}

void InputSystem::start_capture_hotkey(HotkeyAction action, CaptureClass cls) {
  // handle_event looks at remap_step_ before capture_action_, so a button remap left running would
  // take the events meant for the hotkey.
  remap_step_ = -1;
  end_capture();
  capture_action_ = static_cast<int>(action);
  capture_class_ = cls;
}

void InputSystem::cancel_remap() {
  remap_step_ = -1;
  moved_.clear();
  end_capture();
  // Elements captured so far are already in set_ but not saved; loading the stored bindings undoes
  // them all.
  set_ = load_bindings(io_);
  notice_ = "Remap cancelled";
}

void InputSystem::reset_to_defaults() {
  remap_step_ = -1;
  end_capture();
  set_ = default_bindings();
  save_and_notify("Controls reset to defaults");
}

void InputSystem::reload() {
  // During a remap set_ holds unsaved captures, which a reload would throw away.
  if (!remapping()) set_ = load_bindings(io_);
}

// The bindings are stored before on_saved_ runs, so a listener that reads the settings finds the
// new ones. The notice is set last and replaces any the listener caused.
void InputSystem::save_and_notify(std::string notice) {
  save_bindings(io_, set_);
  if (on_saved_) on_saved_();
  notice_ = std::move(notice);
}

void InputSystem::clear_button(GbaButton button, int column) {
  // Removes just the elements shown in the given column; column_all empties the whole binding. The
  // notice then shows what is left.
  std::erase_if(set_.of(button), [&](const InputElement& e) { return in_column(e, column); });
  save_and_notify(std::string(button_name(button)) + ": " + button_text(button, column_all));
}

void InputSystem::clear_hotkey(HotkeyAction action, int column) {
  // A chord belongs to the column of its first element. The empty test must come first, as front()
  // on an empty chord is undefined; empty chords are dropped along the way.
  std::erase_if(set_.of(action), [&](const Chord& c) { return c.empty() || in_column(c.front(), column); });
  save_and_notify(std::string(action_display_name(action)) + " unbound");
}

// Builds the prompt from the capture in progress and is empty without one. The current binding is
// shown for the class being captured, so a keyboard capture lists just the keyboard column.
std::string InputSystem::capture_prompt() const {
  const auto lead = [this](const char* any_text) -> std::string {
    if (capture_class_ == CaptureClass::keyboard) return "Press a key for ";
    if (capture_class_ == CaptureClass::controller) return "Press a controller button for ";
    return any_text;
  };
  if (auto button = capturing_button())
    return lead("Press a key or controller button for ") + button_name(*button) +
           "  (now: " + button_text(*button, column_of(capture_class_)) + ")";
  if (auto action = capturing_hotkey())
    return lead("Press a key or controller button(s) for ") + action_display_name(*action) +
           "  (now: " + hotkey_text(*action, column_of(capture_class_)) + ")";
  return {};
}

// ---- one GBA button, or every button in turn ----

bool InputSystem::capture_button_event(const SDL_Event& event) {
  // Returns true for events the capture consumes, even when they set nothing, and false for those
  // left to others.
  const int threshold = set_.axis_threshold();
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
      // A key still held from before would otherwise fill one button after another by auto-repeat.
      if (event.key.repeat) return true;
      // Esc keeps the button's binding and goes to the next step, or ends a single remap. Function
      // keys are swallowed without being bound, and the step goes on waiting.
      if (event.key.scancode == SDL_SCANCODE_ESCAPE) advance_remap();
      else if (!is_function_key(event.key.scancode))
        capture_for_button({ElementKind::key, static_cast<std::int32_t>(event.key.scancode), 0});
      return true;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      capture_for_button({ElementKind::pad_button, event.gbutton.button, 0});
      return true;
    case SDL_EVENT_JOYSTICK_BUTTON_DOWN: {
      const InputDevice* device = find_device(event.jbutton.which);
      // A raw button that the layout covers also arrives as a gamepad button; taking both would
      // use one press for two steps.
      if (device &&
          !(event.jbutton.button < device->covered_buttons.size() && device->covered_buttons[event.jbutton.button]))
        capture_for_button({ElementKind::joy_button, event.jbutton.button, 0});
      return true;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN: {
      const int b = event.button.button;
      // The left and right buttons are not captured and are reported as unused.
      if (b != SDL_BUTTON_MIDDLE && b != SDL_BUTTON_X1 && b != SDL_BUTTON_X2) return false;
      if (capture_class_ != CaptureClass::controller) capture_for_button({ElementKind::mouse_button, b, 0});
      return true;
    }
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
      const int a = event.gaxis.axis;
      if (a < 0 || a >= SDL_GAMEPAD_AXIS_COUNT) return true;
      // One push must count once: after a capture the axis has to drop below half the threshold
      // before it can be taken again. With 16000, a value of 17000 captures and disarms, 12000
      // changes nothing, and 7000 arms it again. Without this, one stick push would run through
      // several steps of a full rebind.
      bool& armed = pad_axis_armed_[static_cast<std::size_t>(a)];
      const int value = event.gaxis.value;
      if (std::abs(value) < threshold / 2) armed = true;
      else if (armed && std::abs(value) > threshold) {
        armed = false;
        capture_for_button({ElementKind::pad_axis, a, value > 0 ? 1 : -1});
      }
      return true;
    }
    case SDL_EVENT_JOYSTICK_AXIS_MOTION: {
      const InputDevice* device = find_device(event.jaxis.which);
      const int a = event.jaxis.axis;
      // Skipped are axes of unknown devices, axes without an armed flag, and axes the layout
      // covers, which come in as gamepad motion.
      if (!device || a >= static_cast<int>(raw_axis_armed_.size()) ||
          (static_cast<std::size_t>(a) < device->covered_axes.size() &&
           device->covered_axes[static_cast<std::size_t>(a)]))
        return true;
      bool& armed = raw_axis_armed_[static_cast<std::size_t>(a)];
      const int value = event.jaxis.value;
      if (std::abs(value) < threshold / 2) armed = true;
      else if (armed && std::abs(value) > threshold) {
        armed = false;
        capture_for_button({ElementKind::joy_axis, a, value > 0 ? 1 : -1});
      }
      return true;
    }
    case SDL_EVENT_JOYSTICK_HAT_MOTION: {
      const InputDevice* device = find_device(event.jhat.which);
      const int h = event.jhat.hat;
      if (!device || (static_cast<std::size_t>(h) < device->covered_hats.size() &&
                      device->covered_hats[static_cast<std::size_t>(h)]))
        return true;
      // A hat's value is a set of direction bits, so a diagonal has two. The first match in this
      // order wins: up with right captures up. The break keeps one movement from filling two
      // buttons.
      for (int direction : {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT}) {
        if (event.jhat.value & direction) {
          capture_for_button({ElementKind::joy_hat, h, direction});
          break;
        }
      }
      return true;
    }
    default: return false;
  }
}

// Needs a button remap in progress, since remap_step_ is used as an index. An element of the wrong
// class is ignored and the step keeps waiting.
void InputSystem::capture_for_button(const InputElement& element) {
  if (!class_matches(capture_class_, element)) return;
  const GbaButton button = remap_order[static_cast<std::size_t>(remap_step_)];
  // An element has one job: whatever else used it loses it, and the notice says so.
  const std::string name = element_text(element, first_gamepad_type());
  for (int b = 0; b < gba_button_count; ++b)
    if (static_cast<GbaButton>(b) != button && std::erase(set_.buttons[b], element))
      moved_.push_back(name + " no longer presses " + button_name(static_cast<GbaButton>(b)));
  // Only a hotkey made of this element alone is removed; a two-button chord that contains it
  // stays.
  for (int a = 0; a < hotkey_action_count; ++a)
    if (std::erase(set_.hotkeys[a], Chord{element}))
      moved_.push_back(name + " no longer does " + action_display_name(static_cast<HotkeyAction>(a)));
  auto& target = set_.of(button);
  const CaptureClass cls = element_class(element);
  // Replaces elements of the same class only: a new key drops the button's old keys but leaves its
  // controller bindings.
  std::erase_if(target, [cls](const InputElement& e) { return element_class(e) == cls; });
  target.insert(target.begin(), element);
  // The press that was captured must not also reach the game once the remap ends.
  if (element.kind == ElementKind::key || element.kind == ElementKind::pad_button) suppress(element);
  advance_remap();
}

void InputSystem::advance_remap() {
  if (remap_single_ || remap_step_ + 1 >= static_cast<int>(remap_order.size())) {
    // Ended before saving, so whatever on_saved_ calls finds the remap over. With ten entries in
    // remap_order, a full rebind ends here when remap_step_ is 9.
    remap_step_ = -1;
    std::string notice = "Controls saved";
    for (std::size_t i = 0; i < moved_.size(); ++i) notice += (i == 0 ? ": " : "; ") + moved_[i];
    if (!moved_.empty()) notice += ".";
    moved_.clear();
    save_and_notify(notice);
    return;
  }
  ++remap_step_;
}

// ---- hotkeys: one key, or up to two controller buttons held together ----

bool InputSystem::capture_hotkey_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN: {
      if (event.key.repeat) return true;
      const int code = static_cast<int>(event.key.scancode);
      // Esc gives up the capture, as does any key when a controller button is wanted. F1 and F11
      // are swallowed and the capture goes on.
      if (code == SDL_SCANCODE_ESCAPE || capture_class_ == CaptureClass::controller) end_capture();
      else if (code != SDL_SCANCODE_F1 && code != SDL_SCANCODE_F11) commit_hotkey({{ElementKind::key, code, 0}});
      return true;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN: {
      const InputElement button{ElementKind::pad_button, event.gbutton.button, 0};
      if (capture_class_ == CaptureClass::keyboard) {
        // The button that called off a keyboard capture is still down; suppressing it keeps that
        // press out of the game.
        suppress(button);
        end_capture();
        return true;
      }
      // The pad of the first button is remembered, so that unplugging it can discard the half-made
      // chord. A third button or a repeated one is ignored.
      if (pending_chord_.empty()) pending_chord_device_ = event.gbutton.which;
      if (pending_chord_.size() < 2 &&
          std::find(pending_chord_.begin(), pending_chord_.end(), button) == pending_chord_.end())
        pending_chord_.push_back(button);
      return true;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_UP: {
      // SDL releases the buttons of a pad that is being unplugged; that is no choice.
      const InputDevice* device = find_device(event.gbutton.which);
      if (!device || !SDL_JoystickConnected(device->joystick)) {
        if (event.gbutton.which == pending_chord_device_) pending_chord_.clear();
        return true;
      }
      // The first release completes the chord: press L, press R, let go of either, and L with R is
      // committed. A release with nothing pending belongs to a button held since before the
      // capture and is ignored.
      if (!pending_chord_.empty()) {
        // A copy, because commit_hotkey takes a reference and ends the capture before it uses the
        // chord.
        const Chord chord = pending_chord_;
        for (const InputElement& e : chord) suppress(e);
        commit_hotkey(chord);
      }
      return true;
    }
    default: return false;
  }
}

void InputSystem::commit_hotkey(const Chord& chord) {
  // Read before end_capture, because the action belongs to the capture that call ends. The chord
  // must hold at least one element, as front() is used below.
  const auto action = static_cast<HotkeyAction>(capture_action_);
  end_capture();
  // A lone key or button that plays the game stays the game's: one press never does both.
  if (chord.size() == 1) {
    // The refusal changes and saves nothing; the hotkey keeps its old binding and the player has
    // to start the capture again.
    if (const std::optional<GbaButton> button = button_using(set_, chord.front())) {
      const std::string name = element_text(chord.front(), first_gamepad_type());
      notice_ = name + " presses " + button_name(*button) + " in the game, so it was not made " +
                action_display_name(action) + ". Choose another, or give " + button_name(*button) +
                " another binding first.";
      return;
    }
  }
  std::string taken;
  // Takes the chord from other actions when it matches exactly, so one chord fires one action.
  // Their names gather as " (no longer X, Y", and the bracket is closed in the final notice.
  for (int a = 0; a < hotkey_action_count; ++a) {
    if (static_cast<HotkeyAction>(a) == action || !std::erase(set_.hotkeys[a], chord)) continue;
    taken += std::string(taken.empty() ? " (no longer " : ", ") + action_display_name(static_cast<HotkeyAction>(a));
  }
  auto& target = set_.of(action);
  const CaptureClass cls = element_class(chord.front());
  // Chords of the other class survive, so an action can keep a key next to a controller chord.
  std::erase_if(target, [cls](const Chord& c) { return c.empty() || element_class(c.front()) == cls; });
  target.insert(target.begin(), chord);
  save_and_notify(std::string(action_display_name(action)) + ": " + hotkey_text(action, column_all) +
                  (taken.empty() ? "" : taken + ")"));
}

}  // namespace quillmere
