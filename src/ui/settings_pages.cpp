// The Display, Sound, Controls and Cheats pages: controls from the tables in setting_controls.cpp.
#include "input/binding.h"
#include "input/input_system.h"
#include "storage/settings_registry.h"
#include "ui/binding_tables.h"
#include "ui/menu_widgets.h"
#include "ui/setting_controls.h"
#include "ui/settings_panel.h"
#include "ui/theme.h"
#include "ui/turbo_buttons.h"
#include "ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <initializer_list>

#include "storage/config.h"

#include <imgui.h>

#include <cstdio>

#include <cmath>
#include <string>

namespace quillmere {

namespace {

// "1.6 MiB" for the memory lines.
std::string format_mib(std::size_t bytes) {
  char text[32];
  // The divisor is 1,048,576, so 1,677,722 bytes print as "1.6 MiB".
  std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(1u << 20));
  return text;
}

// Dear ImGui runs a slider's format through printf rules, so a finished text such as "50%" must
// become "50%%" to be drawn as "50%".
std::string escape_percent(const std::string& text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '%') out.push_back('%');
  }
  return out;
}

// Every display option written back after any change on the Display page, so damaged values the
// page showed as defaults are stored as shown.
void write_display_options(Config& config) {
  for (const SettingControl& control : display_page_controls()) config.set(control.key, shown_value(control, config));
}

}  // namespace

// The switch edits a local copy, and settings.ini is touched only when the user flips it. The new
// state is stored before the return, so a caller that gets true can read it back with shown_on at
// once.
bool SettingsPanel::toggle_control(const char* key, bool disabled) {
  const SettingControl& control = setting_control(key);
  Config& config = config_;
  bool on = shown_on(control, config);
  ImGui::BeginDisabled(disabled);
  const bool changed = menu_toggle(control.label.c_str(), &on);
  ImGui::EndDisabled();
  // Placed after EndDisabled, so the help is not greyed out along with a disabled switch.
  menu_help(control.help);
  if (changed) store_on(control, config, on);
  return changed;
}

// The whole "or" is the condition: a span under 20 or a fine step gives 1, else 5. A range of 0 to
// 100 moves by 5, while 1 to 20 spans 19 and moves by 1.
int slider_step(int min, int max, bool fine) { return fine || max - min < 20 ? 1 : 5; }

namespace {

// -1 for Left, +1 for Right (arrow keys, the D-pad or the left stick; held keys repeat), else 0.
int slider_arrow() {
  const auto pressed = [](std::initializer_list<ImGuiKey> keys) {
    for (ImGuiKey key : keys)
      if (ImGui::IsKeyPressed(key, true)) return true;
    return false;
  };
  // Left is tested first, so when both directions are pressed in one frame the answer is -1.
  if (pressed({ImGuiKey_LeftArrow, ImGuiKey_GamepadDpadLeft, ImGuiKey_GamepadLStickLeft})) return -1;
  if (pressed({ImGuiKey_RightArrow, ImGuiKey_GamepadDpadRight, ImGuiKey_GamepadLStickRight})) return 1;
  return 0;
}

// Shift, or the controller's left shoulder, held for single steps.
bool fine_step_held() { return ImGui::GetIO().KeyShift || ImGui::IsKeyDown(ImGuiKey_GamepadL1); }

}  // namespace

// Draws a slider that changes in two ways, by Dear ImGui's own editing or by arrows while it only
// has the focus. Both end in the single store at the bottom, and the result tells the caller
// whether the value moved this frame.
bool SettingsPanel::slider_control(const char* key, bool disabled) {
  const SettingControl& control = setting_control(key);
  Config& config = config_;
  int value = shown_int(control, config);
  ImGui::BeginDisabled(disabled);
  // The text is made from the value before the slider runs and holds no number placeholder, so
  // during a drag the label catches up on the next frame.
  const std::string format = escape_percent(slider_text(control, value));
  bool changed = ImGui::SliderInt(control.label.c_str(), &value, control.min, control.max, format.c_str(),
                                  ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
  note_control(control.label.c_str());
  // Left and Right change a focused slider at once (Enter or A first still works). At the end of its
  // range an arrow moves on as from any other control: Left from the lowest value to the
  // navigation, Right from the highest to the help marker beside it.
  if (!disabled && ImGui::IsItemFocused() && !ImGui::IsItemActive()) {
    const int direction = slider_arrow();
    // At the limit this is skipped and slider_took_arrow_ stays false, which leaves the arrow free
    // for handle_navigation_keys.
    if ((direction < 0 && value > control.min) || (direction > 0 && value < control.max)) {
      // The clamp cuts the last step short: in a range of 0 to 100, Right at 98 asks for 103 and
      // lands on 100.
      const int moved = std::clamp(value + direction * slider_step(control.min, control.max, fine_step_held()),
                                   control.min, control.max);
      ImGui::NavMoveRequestCancel();  // the arrow was the slider's, not a move to a neighbour
      // handle_navigation_keys reads this later in the same frame and then clears it. Without it,
      // a Left that lowered the value would also count as a menu key.
      slider_took_arrow_ = true;
      changed = moved != value;
      value = moved;
    }
  }
  // Its arrows change it, so the keys seldom reach the marker beside it: the help shows here too.
  if (!control.help.empty()) help_tooltip_while_focused(control.help.c_str());
  ImGui::EndDisabled();
  menu_help(control.help);
  if (changed) store_int(control, config, value);
  return changed;
}

// Unlike toggle_control, the result is store_value's answer, so picking the choice that is already
// stored does not count as a change.
bool SettingsPanel::combo_control(const char* key) {
  const SettingControl& control = setting_control(key);
  Config& config = config_;
  // Read once before the list is drawn, so the marked row and the preview stay the same for this
  // whole frame even if a pick is stored halfway through.
  const std::string shown = shown_value(control, config);
  std::string preview;
  for (const ControlChoice& choice : control.choices)
    if (choice.value == shown) preview = choice.label;
  bool changed = false;
  if (ImGui::BeginCombo(control.label.c_str(), preview.c_str())) {
    for (const ControlChoice& choice : control.choices) {
      const bool selected = choice.value == shown;
      if (ImGui::Selectable(choice.label.c_str(), selected)) {
        changed = store_value(control, config, choice.value) || changed;
      }
      // Opens the list with the focus on the current choice rather than on the first row.
      if (selected) ImGui::SetItemDefaultFocus();
    }
    // EndCombo may only be called when BeginCombo returned true.
    ImGui::EndCombo();
  }
  note_control(control.label.c_str());
  menu_help(control.help);
  return changed;
}

void SettingsPanel::display_page() {
  Config& config = config_;
  bool changed = false;

  menu_section("Size and shape");
  const SettingControl& scale = setting_control(settings::scale.key);
  // Taken before the loop, so all the radio buttons compare with the same value; a new pick shows
  // as marked on the next frame.
  const std::string shown_scale = shown_value(scale, config);
  for (const ControlChoice& choice : scale.choices) {
    if (menu_radio(choice.label.c_str(), shown_scale == choice.value))
      changed = store_value(scale, config, choice.value) || changed;
    menu_help(choice.help);
  }
  // The control stands left of the "or" here and below because it must be drawn every frame. With
  // "changed" first, an earlier change would short-circuit the call and the control would vanish
  // for that frame.
  changed = combo_control(settings::aspect.key) || changed;
  if (toggle_control(settings::fullscreen.key)) {
    changed = true;
    // The stored value is read back and applied to the window at once.
    host_.set_fullscreen(shown_on(setting_control(settings::fullscreen.key), config));
  }

  menu_section("Interface");
  changed = combo_control(settings::ui_size.key) || changed;

  menu_section("Look");
  changed = toggle_control(settings::color.key) || changed;
  changed = combo_control(settings::blend.key) || changed;
  changed = combo_control(settings::overlay.key) || changed;
  // The first choice is no overlay.
  const bool no_overlay = shown_value(setting_control(settings::overlay.key), config) == settings::choices::overlay[0];
  // The overlay choice was read after its combo ran, so picking no overlay greys this slider in
  // the same frame.
  changed = slider_control(settings::overlay_strength.key, no_overlay) || changed;

  menu_section("Latency");
  changed = combo_control(settings::run_ahead.key) || changed;

  // Runs after the last control, so the values written include every pick made this frame.
  if (changed) write_display_options(config);
}

void SettingsPanel::sound_page() {
  menu_section("Volume");
  slider_control(settings::volume.key);
  ImGui::TextDisabled("M mutes, - and = change the volume while you play.");
  menu_section("Latency");
  combo_control(settings::sound_latency.key);
  const double latency = host_.sound_latency_ms();
  if (latency > 0.0) ImGui::TextDisabled("You hear the game %.0f ms after it plays.", latency);
  else ImGui::TextDisabled("No sound is playing now.");
}

void SettingsPanel::controls_page() {
  Config& config = config_;
  // Call this only after the setting is stored, since the input system reloads from the settings.
  // Before open() has created the input system there is nothing to reload.
  auto input_changed = [&] {
    if (input_) input_->reload();
  };
  // One snapshot for the whole page: "Rebind all" may start a capture further down, and the
  // shortcut buttons then change together on the next frame.
  const bool capturing = this->capturing();
  const int controllers = input_ ? input_->device_count() : 0;
  if (input_) {
    std::string notice = input_->take_notice();
    // An empty notice does not overwrite the last one, so a message stays on the page after the
    // frame that delivered it.
    if (!notice.empty()) input_notice_ = std::move(notice);
  }

  menu_section("Buttons");
  ImGui::TextWrapped(
      "Select a binding and press Enter, A or click it, then press the new key or controller button. Keyboard and "
      "controller bindings are kept apart, so both keep working. Delete or X on a controller clears one.");
  ImGui::Text("Controllers connected: %d", controllers);
  menu_help(
      "Any button your controller reports can be bound, including paddles, back buttons and extra buttons. "
      "Mouse buttons 4 and 5 go in the keyboard column. Buttons remapped by Steam Input or another remapper "
      "work as whatever they send.");
  if (input_) button_binding_table(*input_);

  menu_section("Rumble");
  const SettingControl& rumble = setting_control(settings::rumble.key);
  if (toggle_control(settings::rumble.key)) {
    // toggle_control has already stored the new state, so this reads "off" right after the switch
    // is flipped and sends zero strengths.
    if (!shown_on(rumble, config) && input_) input_->rumble(0, 0, 0);
    input_changed();
  }
  // Read after the switch is drawn, so the slider and the test button grey out in the same frame.
  const bool rumble_off = !shown_on(rumble, config);
  if (slider_control(settings::rumble_strength.key, rumble_off)) input_changed();
  ImGui::BeginDisabled(rumble_off);
  // The button comes first in the condition so it is drawn even without an input system.
  if (menu_button("Test rumble") && input_) {
    const RumbleStrength strength =
        test_rumble_strength(shown_int(setting_control(settings::rumble_strength.key), config));
    input_->rumble(strength.low, strength.high, 300);
  }
  ImGui::EndDisabled();
  if (controllers == 0) {
    // Centred on the button beside it.
    const float button_height = ImGui::GetItemRectSize().y;
    // The item rectangle belongs to the last item drawn, so both values must be taken before the
    // text below replaces it.
    const float button_top = ImGui::GetItemRectMin().y;
    same_line_if_fits(ImGui::CalcTextSize("No controller connected").x);
    if (ImGui::GetCursorScreenPos().y == button_top)
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (button_height - ImGui::GetTextLineHeight()) * 0.5f);
    ImGui::TextDisabled("No controller connected");
  }

  menu_section("Turbo");
  if (toggle_control(settings::turbo.key)) input_changed();
  const bool turbo_off = !shown_on(setting_control(settings::turbo.key), config);
  if (slider_control(settings::turbo_rate.key, turbo_off)) input_changed();
  ImGui::BeginDisabled(turbo_off);
  ImGui::TextUnformatted("Turbo on:");  // as tall as the switches after it
  // A working copy of the whole set, one bit per button. Each flip updates it, so a later switch
  // in the loop builds on the earlier change instead of undoing it.
  std::uint16_t buttons = turbo_buttons_shown(config);
  for (const TurboButton& button : turbo_buttons_offered()) {
    same_line_if_fits(40.0f + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(button.name).x);
    bool on = (buttons & button.bit) != 0;
    if (menu_toggle(button.name, &on)) {
      // The operators widen to int, hence the casts back to 16 bits. Clearing bit 4 in a set of 5
      // leaves 1; the other buttons are untouched.
      buttons =
          on ? static_cast<std::uint16_t>(buttons | button.bit) : static_cast<std::uint16_t>(buttons & ~button.bit);
      // All the turbo buttons share one key, so the full set is written each time.
      config.set(settings::turbo_buttons.key, format_turbo_buttons(buttons));
      input_changed();
    }
  }
  ImGui::EndDisabled();

  menu_section("Fast forward and rewind");
  ImGui::TextWrapped(
      "Hold Tab (or click the right stick) to fast forward, hold Q for slow motion, and hold ` (the key "
      "above Tab, or click the left stick) to rewind. Change the buttons under Shortcuts below.");
  if (combo_control(settings::fast_forward.key)) input_changed();
  if (toggle_control(settings::fast_forward_sound.key)) input_changed();
  if (toggle_control(settings::rewind_enabled.key)) input_changed();
  combo_control(settings::rewind_length.key);
  if (host_.rewind_seconds() > 0.0)
    ImGui::TextDisabled("Now: %s for the last %.0f s of play.", format_mib(host_.rewind_bytes()).c_str(),
                        host_.rewind_seconds());
  else ImGui::TextDisabled("Nothing to rewind yet: the memory it takes shows here once the game has run.");

  menu_section("Pause");
  ImGui::TextWrapped("P pauses the game and [ then shows one frame at a time; P again goes on.");
  toggle_control(settings::pause_focus_lost.key);
  toggle_control(settings::pause_hidden.key);

  menu_section("Shortcuts");
  ImGui::TextWrapped(
      "For a controller shortcut, hold the buttons together (up to two) and let go. F1, F11 and Esc "
      "are kept for the menu and fullscreen.");
  if (input_) {
    shortcut_binding_table(*input_);
    // During a capture these two buttons are disabled, while Cancel is drawn outside the disabled
    // block and stays usable.
    ImGui::BeginDisabled(capturing);
    if (menu_button("Rebind all")) input_->start_rebind_all();
    same_line_if_fits(menu_button_width("Reset to defaults"));
    if (menu_button("Reset to defaults")) input_->reset_to_defaults();
    ImGui::EndDisabled();
    if (capturing) {
      same_line_if_fits(menu_button_width("Cancel"));
      if (menu_button("Cancel")) input_->cancel_remap();
    }
    if (!input_notice_.empty()) {
      menu_coloured_text(palette.text_dim, input_notice_);
    }
  }
  // Outside the input check above, so the setting can still be changed and stored without an input
  // system.
  if (slider_control(settings::deadzone.key)) input_changed();
}

void SettingsPanel::cheats_page() {
  // Asked on every draw, so the switches lock or unlock while the page is open.
  const bool hardcore = host_.hardcore_active();
  menu_section("Pell and Tamsel");
  // The switches come straight from the table, so a new entry there appears here without further
  // code.
  for (const SettingControl& control : cheats_page_controls()) {
    // Hardcore mode only disables the switch. The stored choice is still shown and is not changed,
    // so it is there again when the mode ends.
    bool on = shown_on(control, config_);
    ImGui::BeginDisabled(hardcore);
    if (menu_toggle(control.label.c_str(), &on)) store_on(control, config_, on);
    ImGui::EndDisabled();
    // The description sits under the switch's label, close to it.
    const float label_indent = 40.0f + ImGui::GetStyle().ItemInnerSpacing.x;
    // Takes back half of the gap Dear ImGui left after the switch: with a spacing of 8 the text
    // moves up by 4.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y * 0.5f);
    ImGui::Indent(label_indent);
    push_font(small_font());
    menu_note(control.help.c_str());
    ImGui::PopFont();
    // Must undo exactly the indent added above, or each following switch would start further to
    // the right.
    ImGui::Unindent(label_indent);
  }
  menu_small_text(hardcore ? "Cheats are off while RetroAchievements hardcore mode is on."
                           : "HP and PP refill up to each brother's current maximum. Cheats stay on until you turn "
                             "them off.",
                  palette.text);
}

}  // namespace quillmere
