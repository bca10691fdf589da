/*
 * Describes five settings pages as tables of SettingControl and carries values between the menu
 * and the text held in Config. The builders at the top turn a registry setting into a control, and
 * each page function builds its table on the first call and returns that same table afterwards.
 * The shown functions read a stored value and fall back to the control's default when the control
 * cannot show it; the store functions write the other way. setting_control finds a control by key
 * across the tables.
 */
#include "ui/setting_controls.h"

#include "storage/config.h"
#include "storage/settings_registry.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace quillmere {

namespace {

// The fields every kind of control has; the kind's own ones are filled in by the functions below.
SettingControl new_control(ControlKind kind, std::string label, std::string key, std::string help) {
  SettingControl c;
  c.kind = kind;
  c.label = std::move(label);
  c.key = std::move(key);
  c.help = std::move(help);
  return c;
}

SettingControl toggle(std::string label, const BoolSetting& setting, std::string help = {}) {
  SettingControl c = new_control(ControlKind::toggle, std::move(label), setting.key, std::move(help));
  // Both toggle builders put the on value at index 0 and the off value at index 1; shown_on and
  // store_on rely on that order.
  c.choices = {{"on", "true", {}}, {"off", "false", {}}};
  c.fallback = setting.fallback ? "true" : "false";
  // Makes shown_on read the value through Config::get_bool instead of comparing it with the two
  // texts above.
  c.bool_text = true;
  return c;
}

// A toggle over a choice of two: on is the second name, off the first.
SettingControl choice_toggle(std::string label, const ChoiceSetting& setting, std::string help) {
  // The code below reads names[0] and names[1], so any other count is stopped here, when the
  // page's table is first built.
  if (setting.names.size() != 2) throw std::logic_error(std::string("not a choice of two: ") + setting.key);
  SettingControl c = new_control(ControlKind::toggle, std::move(label), setting.key, std::move(help));
  c.fallback = setting.fallback_name();
  // The registry lists the off name first but the control wants on first, so the indexes cross
  // over: names {"x", "y"} give choices[0] "y" and choices[1] "x".
  c.choices = {{"on", setting.names[1], {}}, {"off", setting.names[0], {}}};
  return c;
}

SettingControl combo(std::string label, const char* key, std::string fallback, std::vector<ControlChoice> choices,
                     std::string help) {
  SettingControl c = new_control(ControlKind::combo, std::move(label), key, std::move(help));
  c.fallback = std::move(fallback);
  c.choices = std::move(choices);
  return c;
}

// What a player picks from a choice setting, shown as `shown` (display name and help, in the order
// of the setting's names); a stored alias shows as the choice it means.
struct ShownChoice {
  std::string label;
  std::string help;
};
// Pairs shown[i] with setting.names[i] by position. Only the counts are compared, so the labels on
// a page must be kept in the registry's order: two swapped labels would store each other's value.
SettingControl choice_control(ControlKind kind, std::string label, const ChoiceSetting& setting,
                              std::vector<ShownChoice> shown, std::string help) {
  // A name added to the registry without a label on the page throws here, and so does a label
  // without a name.
  if (shown.size() != setting.names.size())
    throw std::logic_error(std::string("a display name for each choice of ") + setting.key);
  std::vector<ControlChoice> choices;
  for (std::size_t i = 0; i < shown.size(); ++i)
    choices.push_back({std::move(shown[i].label), setting.names[i], std::move(shown[i].help)});
  // Radio and combo controls use the same fields, so this builds a combo and then sets the kind
  // that was asked for.
  SettingControl c = combo(std::move(label), setting.key, setting.fallback_name(), std::move(choices), std::move(help));
  c.kind = kind;
  if (!setting.aliases.empty())
    c.normalize = [&setting](const std::string& stored) {
      // Goes from the stored text to its index and back to the name at that index, so an alias
      // compares equal to a choice's value in shown_value.
      return std::string(setting.names[choice_index(setting, stored)]);
    };
  return c;
}

// A number offered as a few choices ("2x", "4x").
SettingControl combo(std::string label, const IntSetting& setting, std::vector<ControlChoice> choices,
                     std::string help) {
  // The default becomes text, 2 giving "2", and should equal the value of one of the choices:
  // shown_value returns it without checking that it is listed.
  return combo(std::move(label), setting.key, std::to_string(setting.fallback), std::move(choices), std::move(help));
}

SettingControl slider(std::string label, const IntSetting& setting, std::string help) {
  SettingControl c = new_control(ControlKind::slider, std::move(label), setting.key, std::move(help));
  // The registry's range limits both directions: shown_int rejects a stored number outside it, and
  // store_int clamps to it.
  c.min = setting.min;
  c.max = setting.max;
  c.fallback = std::to_string(setting.fallback);
  return c;
}

// Reads the whole text as a decimal int. "5", "+5" and "-3" succeed; an empty text, "+" alone,
// "12px" and a number too large for int return false.
bool parse_int(const std::string& text, int& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes a minus sign but no plus, so a plus is skipped by hand.
  if (first != last && *first == '+') ++first;
  // A partly numeric text such as "12px" puts 12 in `out` even though the result is false, so
  // callers must test the result before they use `out`.
  const auto [end, error] = std::from_chars(first, last, out);
  return error == std::errc() && end == last && first != last;
}

}  // namespace

// Gives the text of what the control shows, which can differ from what the config holds: an alias
// comes back as its choice's name, and an unusable value as the default. The config itself is not
// changed.
std::string shown_value(const SettingControl& control, const Config& config) {
  switch (control.kind) {
    case ControlKind::toggle: return shown_on(control, config) ? control.choices[0].value : control.choices[1].value;
    case ControlKind::slider: return std::to_string(shown_int(control, config));
    case ControlKind::radio:
    case ControlKind::combo: {
      std::string stored = config.get(control.key, control.fallback);
      // Has to come before the comparison; a stored alias would otherwise match no choice and show
      // as the default.
      if (control.normalize) stored = control.normalize(stored);
      for (const ControlChoice& choice : control.choices)
        if (choice.value == stored) return stored;
      // No choice matched. Run-ahead, for example, offers "0", "1" and "2", so a stored "3" shows
      // as the default.
      return control.fallback;
    }
  }
  // Each case above returns, so only a kind outside them gets here.
  return control.fallback;
}

int shown_int(const SettingControl& control, const Config& config) {
  int fallback = 0;
  // The result is not tested: a default that is not a number leaves `fallback` at 0.
  parse_int(control.fallback, fallback);
  int value = 0;
  // For a slider from 0 to 100 with a default of 80, a stored "abc" gives 80 here and a stored
  // "150" gives 80 at the range test below.
  if (!parse_int(config.get(control.key, control.fallback), value)) return fallback;
  // A value outside the range was not written by this program: show the default, not a clamp.
  if (value < control.min || value > control.max) return fallback;
  return value;
}

bool shown_on(const SettingControl& control, const Config& config) {
  // The default is held as text, so it means on exactly when it equals the on value.
  const bool fallback = control.fallback == control.choices[0].value;
  if (control.bool_text) return config.get_bool(control.key, fallback);
  const std::string stored = config.get(control.key, control.fallback);
  if (stored == control.choices[0].value) return true;
  if (stored == control.choices[1].value) return false;
  // A choice of two must match one of its names exactly; other text shows as the default.
  return fallback;
}

// Writes the text without checking it, so pass one of the control's own choice values. Something
// else would be stored as it is, and shown_value would then show the default.
bool store_value(const SettingControl& control, Config& config, const std::string& value) {
  return config.set(control.key, value);
}

bool store_int(const SettingControl& control, Config& config, int value) {
  // Clamping keeps the stored number within what shown_int accepts: with a range of 0 to 100, 105
  // is stored as 100. std::clamp requires min not to exceed max.
  return config.set_int(control.key, std::clamp(value, control.min, control.max));
}

bool store_on(const SettingControl& control, Config& config, bool on) {
  // Writes "true" or "false" for a toggle built from a BoolSetting, and the setting's own name for
  // a choice of two.
  return config.set(control.key, on ? control.choices[0].value : control.choices[1].value);
}

const std::vector<SettingControl>& game_page_controls() {
  // Built on the first call and never changed afterwards, so references to its elements, such as
  // those setting_control returns, stay valid.
  static const std::vector<SettingControl> controls = {
      toggle("Auto-load save state on launch", settings::autoload),
  };
  return controls;
}

const std::vector<SettingControl>& display_page_controls() {
  // The lambda runs once, on the first call, and the order of the push_back calls is the order of
  // the table.
  static const std::vector<SettingControl> controls = [] {
    std::vector<SettingControl> list;
    // The control has no label or help of its own; its two choices carry both.
    list.push_back(choice_control(
        ControlKind::radio, {}, settings::scale,
        {{"Pixel perfect (integer scaling)",
          "Every GBA pixel becomes an exact block of screen pixels, so nothing shimmers or blurs. Leaves a "
          "small border when the window is not an exact multiple."},
         {"Fit to window",
          "Fills as much of the window as possible. Pixel edges are softened very slightly so every pixel "
          "stays the same size."}},
        {}));
    // The {} beside each label is an empty help text for that choice, while the help at the end
    // belongs to the whole control.
    list.push_back(choice_control(
        ControlKind::combo, "Widescreen view", settings::aspect,
        {{"Off (original 3:2)", {}}, {"16:10", {}}, {"16:9", {}}},
        "Shows more of the room at the left and right instead of stretching the picture. Pixels always stay "
        "square, and text boxes stay where they were. Screens without a scrolling room behind them, like menus "
        "and the title screen, stay 3:2, and past the edge of a room the sides are black."));
    // This setting is stored as one of two names, not as a true/false value, so it needs
    // choice_toggle.
    list.push_back(choice_toggle("Fullscreen", settings::fullscreen, "F11 also switches fullscreen."));
    list.push_back(
        choice_control(ControlKind::combo, "Menu size", settings::ui_size,
                       {{"Auto", {}}, {"100%", {}}, {"125%", {}}, {"150%", {}}, {"175%", {}}, {"200%", {}}},
                       "Size of the launcher and these menus. Auto follows your system's display scaling and "
                       "grows with the window, so the menus look the same in a small window and fullscreen on "
                       "a large screen. The percentages are fixed sizes on top of your system's display "
                       "scaling."));
    list.push_back(choice_toggle("Original GBA screen colors", settings::color,
                                 "Softer, less saturated colors like the original unlit GBA screen. The game's "
                                 "colors were chosen for that screen, so this is how they were meant to look."));
    list.push_back(
        choice_control(ControlKind::combo, "Frame blending", settings::blend,
                       {{"Off", {}}, {"Blend two frames", {}}, {"LCD ghosting", {}}},
                       "GBA games flicker some sprites every other frame on purpose, counting on the slow GBA "
                       "screen to smooth it out. Blending averages frames to match. LCD ghosting also leaves "
                       "short trails like the real screen."));
    list.push_back(
        choice_control(ControlKind::combo, "Screen overlay", settings::overlay,
                       {{"None", {}}, {"Pixel grid", {}}, {"LCD subpixels", {}}, {"Scanlines", {}}},
                       "Pixel grid draws thin lines between pixels like the GBA's visible pixel gaps. LCD "
                       "subpixels adds red, green and blue stripes. Overlays need at least 2x scaling (3x for "
                       "subpixels)."));
    list.push_back(slider("Overlay strength", settings::overlay_strength, {}));
    // Four arguments with an IntSetting select the overload for numbers. The choice values are
    // therefore plain integers as text, the form std::to_string gives the default.
    list.push_back(combo("Run-ahead", settings::run_ahead,
                         {{"Off", "0", {}}, {"1 frame", "1", {}}, {"2 frames", "2", {}}},
                         "Shows each press a frame or two sooner: after every frame the game is run that far "
                         "ahead with the same buttons, that picture is shown, and the game goes back. Costs two "
                         "or three times the CPU of the game alone. Off while fast forwarding or rewinding."));
    return list;
  }();
  return controls;
}

const std::vector<SettingControl>& sound_page_controls() {
  static const std::vector<SettingControl> controls = {
      slider("Game volume", settings::volume,
             "How loud the game is, from muted to full volume. Your system volume still applies on top. Select "
             "the slider and press Enter or A, then Left and Right, to change it with the keyboard or a "
             "controller."),
      choice_control(ControlKind::combo, "Sound latency", settings::sound_latency,
                     {{"Low", {}}, {"Normal", {}}, {"Safe", {}}},
                     "How much sound waits to be played. Low answers sooner; Safe keeps playing without gaps on "
                     "a busy or slow computer. The figure below is what you hear now: the queue and the sound "
                     "device's own buffer."),
  };
  return controls;
}

const std::vector<SettingControl>& controls_page_controls() {
  static const std::vector<SettingControl> controls = [] {
    std::vector<SettingControl> list;
    list.push_back(toggle("Controller rumble", settings::rumble,
                          "Shakes your controller when Pell or Tamsel gets hit, harder for bigger hits, and when "
                          "one of them is knocked out. Works with controllers that have rumble motors."));
    list.push_back(slider("Rumble strength", settings::rumble_strength,
                          "How hard the controller shakes. Select the slider and press Enter or A, then Left and "
                          "Right, to change it with the keyboard or a controller."));
    list.push_back(toggle("Turbo buttons", settings::turbo,
                          "While you hold a turbo button, the game sees it pressed over and over. Handy for rapid "
                          "fire, but turn it off for a button you need to hold, such as B to inhale."));
    list.push_back(slider("Turbo rate", settings::turbo_rate, {}));
    // What gets stored is the registry's name at the same position, not the label, so a label can
    // be reworded without touching saved settings.
    list.push_back(choice_control(ControlKind::combo, "Fast forward speed", settings::fast_forward,
                                  {{"2x", {}}, {"3x", {}}, {"4x", {}}, {"8x", {}}, {"As fast as possible", {}}},
                                  "How much faster the game runs while you fast forward. Above 4x the game is "
                                  "silent."));
    list.push_back(toggle("Sound while fast forwarding", settings::fast_forward_sound,
                          "Off: fast forward is silent. On: the game's sound plays faster along with the game, "
                          "up to 4x."));
    list.push_back(toggle("Rewind", settings::rewind_enabled,
                          "Keeps the last seconds of play so you can step back, at twice normal speed. Rewind "
                          "is off in RetroAchievements hardcore mode, like save states and cheats."));
    list.push_back(choice_control(ControlKind::combo, "Rewind length", settings::rewind_length,
                                  {{"10 seconds", {}}, {"30 seconds", {}}, {"1 minute", {}}, {"2 minutes", {}}},
                                  "How far back rewind reaches. A longer history takes more memory: the line below "
                                  "shows what it holds now. A game whose picture changes a lot gets a shorter "
                                  "history instead of more memory."));
    list.push_back(toggle("Pause when the window loses focus", settings::pause_focus_lost,
                          "The game stands still while you use another window, and goes on when you come back."));
    list.push_back(toggle("Pause while minimised or hidden", settings::pause_hidden,
                          "The game stands still and silent while its window is minimised or hidden, and "
                          "Quillmere uses almost no CPU."));
    // slider_text has no case for this key, so the value is shown as a percentage.
    list.push_back(slider("Stick dead zone", settings::deadzone,
                          "How far a stick or trigger must move before it counts as a press."));
    return list;
  }();
  return controls;
}

const std::vector<SettingControl>& cheats_page_controls() {
  static const std::vector<SettingControl> controls = {
      toggle("Infinite HP", settings::cheat_hp, "Both brothers' HP stays full, so damage never drains it."),
      toggle("Infinite PP", settings::cheat_pp, "Pairo Points refill after every Pairo Attack."),
      toggle("Max coins", settings::cheat_coins, "Your coins stay at 9999."),
  };
  return controls;
}

// Searches the tables in the order listed and returns the first control with the key, so a key
// used on two pages would only ever give the earlier one. A new page's table has to be added to
// this list, or its keys throw.
const SettingControl& setting_control(const std::string& key) {
  // Making the list calls all five page functions, so the first lookup builds every table,
  // whichever key is wanted, and a logic_error from a builder can come out here.
  for (const auto* table : {&game_page_controls(), &display_page_controls(), &sound_page_controls(),
                            &controls_page_controls(), &cheats_page_controls()})
    for (const SettingControl& control : *table)
      if (control.key == key) return control;
  throw std::logic_error("no settings control for " + key);
}

// Chooses the wording by key: volume 0 gives "Muted" and volume 40 "40%", while turbo rate 1 gives
// "1 press per second" and 12 "12 presses per second". A new slider that is not a percentage needs
// its own case here.
std::string slider_text(const SettingControl& control, int value) {
  if (control.key == settings::volume.key && value == 0) return "Muted";
  if (control.key == settings::turbo_rate.key)
    return std::to_string(value) + (value == 1 ? " press per second" : " presses per second");
  return std::to_string(value) + "%";
}

}  // namespace quillmere
