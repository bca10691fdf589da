/*
 * Turns input bindings into settings text and back, and holds the built-in defaults that both
 * directions are measured against. Text is split into alternatives at "|" and, for hotkeys, into
 * chord elements at "+"; each piece then becomes one InputElement, and the format functions write
 * the same grammar. Loading starts from the defaults, replaces what the store holds, and last
 * removes hotkeys that collide with game buttons. Saving renders both the wanted set and the
 * defaults as text and stores only the differences, so a change to the text format also changes
 * what counts as a default.
 */
#include "input/binding.h"

#include "storage/config.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace quillmere {
namespace {

// Indexed by the GbaButton value, so the order must follow that enum. The same index is the bit
// number in the turbo mask, and the spelling is part of the stored key ("input.A"): renaming an
// entry orphans saved settings.
constexpr std::array<const char*, gba_button_count> button_names = {"A",    "B",  "Select", "Start", "Right",
                                                                    "Left", "Up", "Down",   "R",     "L"};
// Indexed by the HotkeyAction value and used to build stored keys such as
// "input.hotkey.save_state", so order and spelling both have to stay put.
constexpr std::array<const char*, hotkey_action_count> action_keys = {
    "save_state",    "save_new_slot",       "load_state", "slot_prev",   "slot_next",
    "fast_forward",  "fast_forward_toggle", "rewind",     "slow_motion", "pause",
    "frame_advance", "screenshot",          "mute",       "volume_down", "volume_up"};
// Display text only, in the same order as action_keys; wording can change here without touching
// stored settings.
constexpr std::array<const char*, hotkey_action_count> action_names = {"Save state",
                                                                       "Save to new slot",
                                                                       "Load state",
                                                                       "Previous slot",
                                                                       "Next slot",
                                                                       "Fast forward (hold)",
                                                                       "Fast forward (toggle)",
                                                                       "Rewind (hold)",
                                                                       "Slow motion (hold)",
                                                                       "Pause",
                                                                       "Next frame",
                                                                       "Screenshot",
                                                                       "Mute",
                                                                       "Volume down",
                                                                       "Volume up"};
// The position is the bit number of SDL's hat mask: up is 1, right 2, down 4, left 8.
constexpr std::array<const char*, 4> hat_names = {"up", "right", "down", "left"};
constexpr const char* blanks = " \t\r\n";

// Returns a view into the caller's text, so that text must outlive the result. The early return
// handles empty or all-blank input, where there is no first character to measure from.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The cast to unsigned char matters for bytes above 127: std::tolower is undefined for negative
// values other than EOF.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only text is lowered, so prefix must already be given in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == prefix;
}

// Digits only, as a small non-negative number; nullopt for anything else.
std::optional<int> parse_index(std::string_view text, int limit) {
  // At most six digits means at most 999999, so the sum below cannot overflow an int. The limit
  // itself is excluded.
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value >= limit) return std::nullopt;
  return value;
}

// Base-10 with optional sign, saturating; the fallback for empty or partly numeric text.
int parse_int(std::string_view text, int fallback) {
  if (text.empty()) return fallback;
  std::size_t pos = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    pos = 1;
  }
  if (pos == text.size()) return fallback;
  long long value = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return fallback;
    // Accumulation stops once the value has passed the int range, which keeps the long long from
    // overflowing while later characters are still checked. "99999999999" stops growing at
    // 9999999999 and is clamped to 2147483647; "99999999999x" still gives the fallback.
    if (value <= std::numeric_limits<int>::max()) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  return static_cast<int>(
      std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The match is exact and case-sensitive. Other text gives nullopt, which load_bindings turns into
// the setting's own fallback.
std::optional<bool> parse_bool(std::string_view v) {
  if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return false;
  return std::nullopt;
}

// Kinds without a direction carry 0, the same value parse_element gives them, so built-in and
// parsed elements are built alike.
InputElement key(SDL_Scancode code) { return {ElementKind::key, code, 0}; }
InputElement pad(SDL_GamepadButton button) { return {ElementKind::pad_button, button, 0}; }
InputElement axis(SDL_GamepadAxis a, int direction) { return {ElementKind::pad_axis, a, direction}; }

bool is_key(const InputElement& e, int scancode) { return e.kind == ElementKind::key && e.code == scancode; }

// A separator bar inside "key:Keypad |" or "key:Keypad ||" belongs to the key's name.
bool bar_belongs_to_key_name(std::string_view so_far) {
  // substr throws when its start lies beyond the end, so the npos of an all-blank text is first
  // cut down to the size, giving an empty view.
  so_far = so_far.substr(std::min(so_far.size(), so_far.find_first_not_of(blanks)));
  if (!starts_with_nocase(so_far, "key:")) return false;
  std::string_view name = so_far.substr(4);
  name = name.substr(std::min(name.size(), name.find_first_not_of(blanks)));
  const std::string n = lower(name);
  // The blank before the bar is kept in the comparison. In "key:Keypad ||" the first bar sees
  // "keypad " and the second sees "keypad |", so both stay in the name; a separator written as " |
  // " after it sees a trailing blank and splits.
  return n == "keypad " || n == "keypad |";
}

// Yields at least one part, and parts may be empty, as between two adjacent bars; parse_element
// refuses those because they have no colon. The parts are views into text.
std::vector<std::string_view> split_alternatives(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '|' || bar_belongs_to_key_name(text.substr(start, i - start))) continue;
    parts.push_back(trim(text.substr(start, i - start)));
    start = i + 1;
  }
  parts.push_back(trim(text.substr(start)));
  return parts;
}

// A "+" joins two chord elements only where the next element's prefix follows; elsewhere it
// is part of a name ("axis:leftx+", "key:Keypad +").
std::vector<std::string_view> split_chord(std::string_view text) {
  // Kept in lower case for starts_with_nocase. A prefix that parse_element accepts must also be
  // listed here, or a chord would not split before it.
  static constexpr std::array<std::string_view, 5> prefixes = {"key:", "pad:", "axis:", "joy:", "mouse:"};
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '+') continue;
    std::string_view rest = text.substr(i + 1);
    rest = rest.substr(std::min(rest.size(), rest.find_first_not_of(blanks)));
    const bool joins =
        std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return starts_with_nocase(rest, p); });
    // In "key:Keypad ++pad:a" the first plus is followed by "+pad:a", which has no prefix, so it
    // stays in the name; the second is followed by "pad:a" and splits. The parts are "key:Keypad
    // +" and "pad:a".
    if (!joins) continue;
    parts.push_back(trim(text.substr(start, i - start)));
    start = i + 1;
  }
  parts.push_back(trim(text.substr(start)));
  return parts;
}

// Applies to a whole list only. A "none" among other alternatives has no colon and is simply
// skipped as unparsable.
bool is_none(std::string_view text) { return lower(trim(text)) == "none"; }

template <typename T>
void push_unique(std::vector<T>& list, T item) {
  // The first occurrence keeps its place. Order matters because save_bindings compares formatted
  // lists as text.
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

}  // namespace

// Mouse buttons count as keyboard input; the remaining kinds, pad and raw joystick alike, count as
// controller.
CaptureClass element_class(const InputElement& element) {
  return element.kind == ElementKind::key || element.kind == ElementKind::mouse_button ? CaptureClass::keyboard
                                                                                       : CaptureClass::controller;
}

// The value indexes the table without a range check, so it must be a real button; the two action
// lookups below have the same precondition.
const char* button_name(GbaButton button) { return button_names[static_cast<int>(button)]; }
const char* action_key_name(HotkeyAction action) { return action_keys[static_cast<int>(action)]; }
const char* action_display_name(HotkeyAction action) { return action_names[static_cast<int>(action)]; }

// A button holds a flat list of alternatives, while a hotkey holds a list of chords whose elements
// belong together. Fields not assigned here keep BindingSet's own initial values. Since defaults
// are not stored, editing an entry here also changes it for users who have no stored text for that
// key.
BindingSet default_bindings() {
  BindingSet set;
  using B = GbaButton;
  set.of(B::A) = {key(SDL_SCANCODE_X), pad(SDL_GAMEPAD_BUTTON_SOUTH), pad(SDL_GAMEPAD_BUTTON_NORTH)};
  set.of(B::B) = {key(SDL_SCANCODE_Z), pad(SDL_GAMEPAD_BUTTON_EAST), pad(SDL_GAMEPAD_BUTTON_WEST)};
  set.of(B::Select) = {key(SDL_SCANCODE_BACKSPACE), key(SDL_SCANCODE_RSHIFT), pad(SDL_GAMEPAD_BUTTON_BACK)};
  set.of(B::Start) = {key(SDL_SCANCODE_RETURN), pad(SDL_GAMEPAD_BUTTON_START)};
  set.of(B::Right) = {key(SDL_SCANCODE_RIGHT), pad(SDL_GAMEPAD_BUTTON_DPAD_RIGHT), axis(SDL_GAMEPAD_AXIS_LEFTX, 1)};
  set.of(B::Left) = {key(SDL_SCANCODE_LEFT), pad(SDL_GAMEPAD_BUTTON_DPAD_LEFT), axis(SDL_GAMEPAD_AXIS_LEFTX, -1)};
  // SDL's vertical stick axis grows downwards, so up is the negative direction.
  set.of(B::Up) = {key(SDL_SCANCODE_UP), pad(SDL_GAMEPAD_BUTTON_DPAD_UP), axis(SDL_GAMEPAD_AXIS_LEFTY, -1)};
  set.of(B::Down) = {key(SDL_SCANCODE_DOWN), pad(SDL_GAMEPAD_BUTTON_DPAD_DOWN), axis(SDL_GAMEPAD_AXIS_LEFTY, 1)};
  // Triggers rest at zero and move only towards positive values, hence direction 1 for both R and
  // L.
  set.of(B::R) = {key(SDL_SCANCODE_S), pad(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER), axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 1)};
  set.of(B::L) = {key(SDL_SCANCODE_A), pad(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER), axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 1)};

  using H = HotkeyAction;
  // Back alone is already Select. The hotkeys below use it only together with a second button, and
  // drop_hotkeys_on_game_buttons leaves chords of two or more elements alone.
  const InputElement back = pad(SDL_GAMEPAD_BUTTON_BACK);
  set.of(H::save_state) = {{key(SDL_SCANCODE_PAGEUP)}, {back, pad(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER)}};
  set.of(H::save_new_slot) = {{key(SDL_SCANCODE_F9)}, {back, pad(SDL_GAMEPAD_BUTTON_DPAD_UP)}};
  set.of(H::load_state) = {{key(SDL_SCANCODE_PAGEDOWN)}, {back, pad(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER)}};
  set.of(H::slot_prev) = {{key(SDL_SCANCODE_F6)}, {back, pad(SDL_GAMEPAD_BUTTON_DPAD_LEFT)}};
  set.of(H::slot_next) = {{key(SDL_SCANCODE_F7)}, {back, pad(SDL_GAMEPAD_BUTTON_DPAD_RIGHT)}};
  set.of(H::fast_forward) = {{key(SDL_SCANCODE_TAB)}, {pad(SDL_GAMEPAD_BUTTON_RIGHT_STICK)}};
  // Unbound by default; it is rendered as "none" like any other empty list.
  set.of(H::fast_forward_toggle) = {};
  set.of(H::rewind) = {{key(SDL_SCANCODE_GRAVE)}, {pad(SDL_GAMEPAD_BUTTON_LEFT_STICK)}};
  // Keys no game button and no older hotkey uses: Q beside Tab (fast forward) slows the game, P
  // pauses and the key right of P steps one frame, F12 takes the picture (the capture button on
  // pads that have one), M and the two keys left of Backspace are the sound.
  set.of(H::slow_motion) = {{key(SDL_SCANCODE_Q)}};
  set.of(H::pause) = {{key(SDL_SCANCODE_P)}, {back, pad(SDL_GAMEPAD_BUTTON_START)}};
  set.of(H::frame_advance) = {{key(SDL_SCANCODE_LEFTBRACKET)}, {back, pad(SDL_GAMEPAD_BUTTON_DPAD_DOWN)}};
  set.of(H::screenshot) = {{key(SDL_SCANCODE_F12)}, {pad(SDL_GAMEPAD_BUTTON_MISC1)}};
  set.of(H::mute) = {{key(SDL_SCANCODE_M)}};
  set.of(H::volume_down) = {{key(SDL_SCANCODE_MINUS)}};
  set.of(H::volume_up) = {{key(SDL_SCANCODE_EQUALS)}};
  return set;
}

// Wider than the hotkey rule: F1 to F12, consecutive scancodes in SDL, are all refused for game
// buttons, whereas hotkeys may use them except F1 and F11.
bool reserved_for_button(const InputElement& e) {
  return is_key(e, SDL_SCANCODE_ESCAPE) ||
         (e.kind == ElementKind::key && e.code >= SDL_SCANCODE_F1 && e.code <= SDL_SCANCODE_F12);
}

bool reserved_for_hotkey(const InputElement& e) {
  return is_key(e, SDL_SCANCODE_ESCAPE) || is_key(e, SDL_SCANCODE_F1) || is_key(e, SDL_SCANCODE_F11);
}

// Elements that cannot be expressed come out as "?". That has no colon, so parse_element refuses
// it when the text is read again.
std::string format_element(const InputElement& e) {
  switch (e.kind) {
    case ElementKind::key: {
      if (e.code <= 0 || e.code >= SDL_SCANCODE_COUNT) return "?";
      const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(e.code));
      // SDL returns an empty name for scancodes it has no name for; the number is written instead,
      // a form parse_element tries after the name lookup fails.
      return std::string("key:") + (name && *name ? name : std::to_string(e.code));
    }
    case ElementKind::pad_button: {
      const char* name = (e.code >= 0 && e.code < SDL_GAMEPAD_BUTTON_COUNT)
                             ? SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(e.code))
                             : nullptr;
      return name ? std::string("pad:") + name : "?";
    }
    case ElementKind::pad_axis: {
      const char* name = (e.code >= 0 && e.code < SDL_GAMEPAD_AXIS_COUNT)
                             ? SDL_GetGamepadStringForAxis(static_cast<SDL_GamepadAxis>(e.code))
                             : nullptr;
      if (!name || (e.direction != 1 && e.direction != -1)) return "?";
      return std::string("axis:") + name + (e.direction > 0 ? "+" : "-");
    }
    case ElementKind::joy_button: return e.code >= 0 ? "joy:button" + std::to_string(e.code) : "?";
    case ElementKind::joy_axis:
      if (e.code < 0 || (e.direction != 1 && e.direction != -1)) return "?";
      return "joy:axis" + std::to_string(e.code) + (e.direction > 0 ? "+" : "-");
    case ElementKind::joy_hat:
      // The direction must be exactly one hat bit: 2 on hat 0 gives "joy:hat0right", while a
      // diagonal such as 3 matches no pass and ends as "?".
      for (int bit = 0; bit < 4; ++bit)
        if (e.code >= 0 && e.direction == (1 << bit)) return "joy:hat" + std::to_string(e.code) + hat_names[bit];
      return "?";
    case ElementKind::mouse_button:
      if (e.code == SDL_BUTTON_MIDDLE) return "mouse:middle";
      if (e.code == SDL_BUTTON_X1) return "mouse:x1";
      if (e.code == SDL_BUTTON_X2) return "mouse:x2";
      return e.code > 0 ? "mouse:" + std::to_string(e.code) : "?";
  }
  return "?";
}

std::optional<InputElement> parse_element(std::string_view text) {
  constexpr int max_raw_index = 256;  // far above any real device, small enough to be sane
  text = trim(text);
  // Splitting at the first colon lets a key name contain one itself, as in "key:Keypad :".
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string prefix = lower(trim(text.substr(0, colon)));
  const std::string_view name = trim(text.substr(colon + 1));
  if (name.empty()) return std::nullopt;
  const std::string lname = lower(name);

  if (prefix == "key") {
    // The name is copied because SDL needs a terminated string and a view has no terminator. Names
    // go before numbers, so "key:1" is the digit key, not scancode 1.
    const SDL_Scancode code = SDL_GetScancodeFromName(std::string(name).c_str());
    if (code != SDL_SCANCODE_UNKNOWN) return key(code);
    if (auto number = parse_index(name, SDL_SCANCODE_COUNT); number && *number >= 1)
      return InputElement{ElementKind::key, *number, 0};
    return std::nullopt;
  }
  if (prefix == "pad") {
    const SDL_GamepadButton button = SDL_GetGamepadButtonFromString(lname.c_str());
    if (button == SDL_GAMEPAD_BUTTON_INVALID) return std::nullopt;
    return pad(button);
  }
  if (prefix == "axis") {
    // The name is known to be non-empty here, so back() is defined. "axis:leftx+" gives the base
    // "leftx" and direction 1; an axis without a sign is refused.
    const char sign = lname.back();
    if (sign != '+' && sign != '-') return std::nullopt;
    const std::string base(trim(std::string_view(lname).substr(0, lname.size() - 1)));
    const SDL_GamepadAxis a = SDL_GetGamepadAxisFromString(base.c_str());
    if (a == SDL_GAMEPAD_AXIS_INVALID) return std::nullopt;
    return axis(a, sign == '+' ? 1 : -1);
  }
  if (prefix == "joy") {
    const std::string_view n = lname;
    if (n.starts_with("button")) {
      if (auto index = parse_index(n.substr(6), max_raw_index)) return InputElement{ElementKind::joy_button, *index, 0};
      return std::nullopt;
    }
    if (n.starts_with("axis") && n.size() > 4 && (n.back() == '+' || n.back() == '-')) {
      // Drops the four letters of "axis" and the closing sign: "axis2-" has six characters, so one
      // is taken from position 4, giving index 2 and direction -1.
      if (auto index = parse_index(n.substr(4, n.size() - 5), max_raw_index))
        return InputElement{ElementKind::joy_axis, *index, n.back() == '+' ? 1 : -1};
      return std::nullopt;
    }
    if (n.starts_with("hat")) {
      for (int bit = 0; bit < 4; ++bit) {
        const std::string_view dir = hat_names[bit];
        // The size test demands at least one character for the index. For "hat0right", nine
        // characters minus 3 and 5 leave "0", and bit 1 gives direction 2.
        if (n.size() > 3 + dir.size() && n.ends_with(dir)) {
          if (auto index = parse_index(n.substr(3, n.size() - 3 - dir.size()), max_raw_index))
            return InputElement{ElementKind::joy_hat, *index, 1 << bit};
        }
      }
    }
    return std::nullopt;
  }
  if (prefix == "mouse") {
    if (lname == "middle") return InputElement{ElementKind::mouse_button, SDL_BUTTON_MIDDLE, 0};
    if (lname == "x1") return InputElement{ElementKind::mouse_button, SDL_BUTTON_X1, 0};
    if (lname == "x2") return InputElement{ElementKind::mouse_button, SDL_BUTTON_X2, 0};
    // Accepts 1 to 32, since the limit is exclusive and zero is refused separately.
    if (auto number = parse_index(lname, 33); number && *number >= 1)
      return InputElement{ElementKind::mouse_button, *number, 0};
  }
  return std::nullopt;
}

std::string format_button_list(const std::vector<InputElement>& list) {
  // An empty list must be written as a word: load_bindings takes blank text as "use the default",
  // so blank would bring the default buttons back.
  if (list.empty()) return "none";
  std::string out;
  for (const InputElement& e : list) {
    if (!out.empty()) out += " | ";
    out += format_element(e);
  }
  return out;
}

// Alternatives are independent: unreadable, reserved and repeated ones are skipped and the rest
// kept. If none survives, the button ends up unbound rather than on its default.
std::vector<InputElement> parse_button_list(std::string_view text) {
  std::vector<InputElement> list;
  if (is_none(text)) return list;
  for (std::string_view part : split_alternatives(text)) {
    const auto element = parse_element(part);
    if (element && !reserved_for_button(*element)) push_unique(list, *element);
  }
  return list;
}

std::string format_hotkey_list(const std::vector<Chord>& list) {
  std::string out;
  for (const Chord& chord : list) {
    // An empty chord has no text form and would otherwise leave a dangling separator.
    if (chord.empty()) continue;
    if (!out.empty()) out += " | ";
    for (std::size_t i = 0; i < chord.size(); ++i) out += (i ? "+" : "") + format_element(chord[i]);
  }
  return out.empty() ? "none" : out;
}

std::vector<Chord> parse_hotkey_list(std::string_view text) {
  std::vector<Chord> list;
  if (is_none(text)) return list;
  for (std::string_view alternative : split_alternatives(text)) {
    Chord chord;
    bool whole = true;
    for (std::string_view part : split_chord(alternative)) {
      const auto element = parse_element(part);
      if (!element || reserved_for_hotkey(*element)) {
        // One bad element discards the whole chord. Keeping the remainder would turn
        // "pad:back+pad:typo" into Back alone, a hotkey that fires on a single press.
        whole = false;
        break;
      }
      // Repeats collapse, so "key:M+key:M" becomes a one-element chord and is then subject to the
      // game button check.
      push_unique(chord, *element);
    }
    if (whole && !chord.empty()) push_unique(list, std::move(chord));
  }
  return list;
}

// Bit n stands for button_names[n], so mask 3 gives "A, B". An empty mask gives empty text, not
// "none"; load_bindings handles this key differently for that reason.
std::string format_turbo_buttons(std::uint16_t mask) {
  std::string out;
  for (int bit = 0; bit < gba_button_count; ++bit) {
    if (!(mask & (1u << bit))) continue;
    if (!out.empty()) out += ", ";
    out += button_names[bit];
  }
  return out;
}

std::uint16_t parse_turbo_buttons(std::string_view text) {
  std::uint16_t mask = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further comma the end of the text is used, so the last step puts start one past
    // the size and ends the loop. "A, B" reads "A" from 0, then "b" from 2 after trimming and
    // lowering, and returns 3; unknown names set no bit.
    const auto comma = std::min(text.find(',', start), text.size());
    const std::string name = lower(trim(text.substr(start, comma - start)));
    for (int bit = 0; bit < gba_button_count; ++bit) {
      if (name == lower(button_names[bit])) mask = static_cast<std::uint16_t>(mask | (1u << bit));
    }
    start = comma + 1;
  }
  return mask;
}

namespace {

// A value never holds a line feed, so it tells a missing key from a stored one.
constexpr const char* missing = "\n";

std::string button_key(int b) { return std::string("input.") + button_names[b]; }
std::string hotkey_key(int a) { return std::string("input.hotkey.") + action_keys[a]; }

// Needs to name each key load_bindings reads. A key left out would be ignored whenever it is the
// only one stored, because loading then returns the plain defaults.
std::vector<std::string> all_input_keys() {
  std::vector<std::string> keys = {settings::deadzone.key, settings::turbo.key, settings::turbo_rate.key,
                                   settings::turbo_buttons.key};
  for (int b = 0; b < gba_button_count; ++b) keys.push_back(button_key(b));
  for (int a = 0; a < hotkey_action_count; ++a) keys.push_back(hotkey_key(a));
  return keys;
}

}  // namespace

bool any_input_key_stored(const SettingsIO& io) {
  for (const std::string& key : all_input_keys())
    if (io.get(key, missing) != missing) return true;
  return false;
}

// Returns the first match in GbaButton order when several buttons share the element.
std::optional<GbaButton> button_using(const BindingSet& set, const InputElement& element) {
  for (int b = 0; b < gba_button_count; ++b)
    if (std::find(set.buttons[b].begin(), set.buttons[b].end(), element) != set.buttons[b].end())
      return static_cast<GbaButton>(b);
  return std::nullopt;
}

// Only one-element chords can collide, as the button's own press would fire them. The test asks
// whether the optional holds a value, so button A, whose value is 0, counts as well. Returns the
// number of chords removed.
int drop_hotkeys_on_game_buttons(BindingSet& set) {
  int dropped = 0;
  for (auto& list : set.hotkeys)
    dropped += int(std::erase_if(list, [&](const Chord& c) { return c.size() == 1 && button_using(set, c.front()); }));
  return dropped;
}

BindingSet load_bindings(const SettingsIO& io) {
  // Nothing is written here: a missing key means its default, so defaults never go to the file.
  BindingSet set = default_bindings();
  if (!any_input_key_stored(io)) return set;
  for (int b = 0; b < gba_button_count; ++b) {
    const std::string text = io.get(button_key(b), "");
    // Blank text is treated like a missing key and leaves the default in place; "none" is what
    // unbinds.
    if (!trim(text).empty()) set.buttons[b] = parse_button_list(text);
  }
  for (int a = 0; a < hotkey_action_count; ++a) {
    const std::string text = io.get(hotkey_key(a), "");
    if (!trim(text).empty()) set.hotkeys[a] = parse_hotkey_list(text);
  }
  set.deadzone =
      std::clamp(parse_int(io.get(settings::deadzone.key, ""), deadzone_default), deadzone_min, deadzone_max);
  set.turbo = parse_bool(io.get(settings::turbo.key, "")).value_or(settings::turbo.fallback);
  set.turbo_rate =
      std::clamp(parse_int(io.get(settings::turbo_rate.key, ""), turbo_rate_default), turbo_rate_min, turbo_rate_max);
  // For this key empty text is a real value, no turbo buttons, so only the missing marker may keep
  // the default.
  const std::string turbo_buttons = io.get(settings::turbo_buttons.key, missing);
  if (turbo_buttons != missing) set.turbo_buttons = parse_turbo_buttons(turbo_buttons);
  // Has to come after the buttons and hotkeys are final, since a stored button can collide with a
  // default hotkey: with A on "key:P", the default pause key P is dropped while Back+Start stays.
  // Only the loaded set changes, not the store.
  drop_hotkeys_on_game_buttons(set);
  return set;
}

namespace {

// Every input key with the text it would hold for `set`.
std::vector<std::pair<std::string, std::string>> binding_texts(const BindingSet& set) {
  // The order of entries does not depend on the set, which lets save_bindings pair two results by
  // index. Buttons come from remap_order, so one absent there would not be saved.
  std::vector<std::pair<std::string, std::string>> texts;
  for (GbaButton b : remap_order) texts.emplace_back(button_key(static_cast<int>(b)), format_button_list(set.of(b)));
  for (int a = 0; a < hotkey_action_count; ++a) texts.emplace_back(hotkey_key(a), format_hotkey_list(set.hotkeys[a]));
  texts.emplace_back(settings::deadzone.key, std::to_string(set.deadzone));
  texts.emplace_back(settings::turbo.key, set.turbo ? "true" : "false");
  texts.emplace_back(settings::turbo_rate.key, std::to_string(set.turbo_rate));
  texts.emplace_back(settings::turbo_buttons.key, format_turbo_buttons(set.turbo_buttons));
  return texts;
}

}  // namespace

void save_bindings(const SettingsIO& io, const BindingSet& set) {
  // Only what differs from the built-in bindings is stored; a key that returns to its default is
  // removed. All changes go out in one write.
  const auto defaults = binding_texts(default_bindings());
  const auto wanted = binding_texts(set);
  SettingChanges changes;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const auto& [key, text] = wanted[i];
    const std::string stored = io.get(key, missing);
    // The comparison is on text, so the same alternatives in another order count as a change. A
    // stored key whose wanted text equals the default is queued for removal, marked by nullopt.
    if (text == defaults[i].second) {
      if (stored != missing) changes.emplace_back(key, std::nullopt);
    } else if (stored != text) {
      changes.emplace_back(key, text);
    }
  }
  // Saving an unchanged set causes no write at all.
  if (changes.empty()) return;
  // The batch function is optional; without it, changes go out one key at a time below.
  if (io.apply) {
    io.apply(changes);
    return;
  }
  // A store that cannot remove keys gets the default's text instead.
  for (const auto& change : changes) {
    const std::string& key = change.first;
    // The search succeeds because changed keys come from a list with the same keys as the
    // defaults. It has to: value_or evaluates its argument even when the change carries its own
    // text.
    const auto fallback = std::find_if(defaults.begin(), defaults.end(), [&](const auto& d) { return d.first == key; });
    io.set(key, change.second.value_or(fallback->second));
  }
}

}  // namespace quillmere
