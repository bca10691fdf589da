// The input system: owns every opened controller, turns SDL's device and input events into
// hotkey actions and remap captures, and reads keyboard, mouse and controller state into the
// GBA key mask once per emulated frame. Main thread only.
//
// For the application:
//   InputSystem input(settings_io(config));           // loads bindings, opens every controller
//   input.set_handlers({...});                         // save/load state and slot changes
//   input.set_on_devices_changed(...);                 // re-share gamepads with ImGui
//   per SDL event:  input.handle_event(event, handled_by_app);
//   per frame:      machine keys = input.gba_mask();   show input.take_notice() as a caption
//   fast forward, slow motion and rewind: action_held(...), fast_forward_toggled()
//   menu closed:    input.suppress_held_inputs(); input.reload();
//
// For the Controls page (its own instance, hotkeys off: InputSystem(io, false)):
//   tables:   bindings(), button_text(button, column), hotkey_text(action, column),
//             device_count(); columns are column_all / column_keyboard / column_controller
//   remaps:   start_remap_button(button, cls), start_rebind_all(),
//             start_capture_hotkey(action, cls), cancel_remap(), remapping(),
//             capturing_button(), capturing_hotkey(), capture_prompt()
//   edits:    clear_button(button, column), clear_hotkey(action, column), reset_to_defaults();
//             after writing input.deadzone / input.turbo* through the settings, reload()
//   rumble:   rumble(low, high, milliseconds) returns how many controllers took it
//   Every edit is saved at once and leaves a notice (take_notice()).
#pragma once

#include "input/binding.h"
#include "input/binding_text.h"
#include "input/key_mask.h"
#include "storage/config.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// One opened controller. A raw joystick has no gamepad; for a gamepad the covered sets mark the
// raw buttons, axes and hats its layout already maps, which raw-joystick bindings then ignore.
struct InputDevice {
  SDL_Gamepad* gamepad = nullptr;
  SDL_Joystick* joystick = nullptr;
  std::vector<bool> covered_buttons, covered_axes, covered_hats;
  SDL_JoystickID id = 0;
};

// What the shell does for the one-shot hotkeys. Unset handlers are skipped.
struct HotkeyHandlers {
  std::function<void()> save_state;
  std::function<void()> save_new_slot;
  std::function<void()> load_state;
  std::function<void(int delta)> change_slot;  // -1 previous, +1 next
  std::function<void()> toggle_pause;
  std::function<void()> frame_advance;  // one frame of a paused game
  std::function<void()> screenshot;
  std::function<void()> toggle_mute;
  std::function<void(int step)> change_volume;  // -1 down, +1 up
};

class InputSystem {
 public:
  // Loads the bindings (writing the defaults on the first start) and opens every joystick SDL
  // reports: as a gamepad when SDL has a layout for it, else as a raw joystick. The menu's own
  // instance passes hotkeys_enabled = false so nothing but remaps acts on its events.
  explicit InputSystem(SettingsIO io, bool hotkeys_enabled = true);
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // Device events are always handled. Input events act (hotkeys, captures) only when the
  // application did not handle the event itself. Returns true when the event was used.
  bool handle_event(const SDL_Event& event, bool handled_by_app);

  // Once per emulated frame: the 16-bit mask, bit set = pressed. 0 while a remap runs.
  std::uint16_t gba_mask();
  // Whether a whole chord of the action is held (fast forward and rewind act while held).
  bool action_held(HotkeyAction action) const;
  bool fast_forward_toggled() const { return fast_forward_toggle_; }
  // Leaving the game ends a toggled fast forward, so a resumed or restarted game runs at its own speed.
  void turn_off_fast_forward_toggle() { fast_forward_toggle_ = false; }
  // Every key and gamepad button held now stays out of the game until released (call when
  // the menu or a dialog closes, so the press that closed it does not reach the game).
  void suppress_held_inputs();

  std::string take_notice();

  // Remap flows.
  void start_remap_button(GbaButton button, CaptureClass cls);
  void start_rebind_all();
  void start_capture_hotkey(HotkeyAction action, CaptureClass cls);
  void cancel_remap();
  void reset_to_defaults();
  bool remapping() const { return remap_step_ >= 0 || capture_action_ >= 0; }
  std::optional<GbaButton> capturing_button() const;
  std::optional<HotkeyAction> capturing_hotkey() const;
  CaptureClass capture_class() const { return capture_class_; }
  std::string capture_prompt() const;  // empty while nothing is captured

  void clear_button(GbaButton button, int column);
  void clear_hotkey(HotkeyAction action, int column);
  void reload();  // re-reads the settings unless a remap runs

  const BindingSet& bindings() const { return set_; }
  std::string button_text(GbaButton button, int column) const;
  std::string hotkey_text(HotkeyAction action, int column) const;

  // Sends the rumble to every open controller; returns how many accepted it. (0, 0, 0) stops.
  int rumble(std::uint16_t low, std::uint16_t high, int milliseconds);

  const std::vector<InputDevice>& devices() const { return devices_; }
  int device_count() const { return static_cast<int>(devices_.size()); }
  std::vector<SDL_Gamepad*> gamepads() const;

  void set_handlers(HotkeyHandlers handlers) { handlers_ = std::move(handlers); }
  void set_on_saved(std::function<void()> on_saved) { on_saved_ = std::move(on_saved); }
  void set_on_devices_changed(std::function<void()> callback) { on_devices_changed_ = std::move(callback); }
  // Replaces the reading of keys and mouse buttons (SDL's keyboard and mouse state) for tests.
  void set_host_reader(std::function<bool(const InputElement&)> reader) { host_reader_ = std::move(reader); }

  bool pressed(const InputElement& element) const;

 private:
  bool open_device(SDL_JoystickID id, bool allow_raw);
  bool close_device(SDL_JoystickID id);
  InputDevice* find_device(SDL_JoystickID id);
  void devices_changed();

  bool handle_device_event(const SDL_Event& event);
  bool dispatch_hotkey(const SDL_Event& event);
  void fire(HotkeyAction action);
  bool capture_button_event(const SDL_Event& event);
  bool capture_hotkey_event(const SDL_Event& event);

  void arm_axes();
  void capture_for_button(const InputElement& element);
  void advance_remap();
  void commit_hotkey(const Chord& chord);
  void end_capture() {
    capture_action_ = -1;
    pending_chord_.clear();
  }
  void save_and_notify(std::string notice);
  void suppress(const InputElement& element);

  SettingsIO io_;
  BindingSet set_;
  bool hotkeys_enabled_;
  std::vector<InputDevice> devices_;

  int remap_step_ = -1;  // index into remap_order, -1 = none
  bool remap_single_ = false;
  int capture_action_ = -1;  // HotkeyAction being captured, -1 = none
  CaptureClass capture_class_ = CaptureClass::any;
  Chord pending_chord_;
  std::vector<std::string> moved_;  // what a button capture took from other buttons and hotkeys
  SDL_JoystickID pending_chord_device_ = 0;
  std::array<bool, SDL_GAMEPAD_AXIS_COUNT> pad_axis_armed_{};
  std::array<bool, 32> raw_axis_armed_{};

  std::vector<InputElement> suppressed_;
  TurboCounters turbo_;
  bool fast_forward_toggle_ = false;
  std::string notice_;

  HotkeyHandlers handlers_;
  std::function<void()> on_saved_;
  std::function<void()> on_devices_changed_;
  std::function<bool(const InputElement&)> host_reader_;
};

// Adds the layouts of a "gamecontrollerdb.txt" to SDL line by line, so broken lines cost only
// themselves; lines for other platforms are skipped. Returns how many layouts SDL took
// (0 when the file is missing).
int add_gamepad_layouts(const std::filesystem::path& file);

}  // namespace quillmere
