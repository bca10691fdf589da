// Opening and closing controllers, the layout database and rumble.
#include "input/input_system.h"

#include "base/file_io.h"

#include <cstdio>
#include <string_view>

namespace quillmere {
namespace {

// The community's whole list of controller layouts is well under a megabyte.
constexpr std::uint64_t gamepad_layouts_limit = std::uint64_t(8) << 20;

// SDL may return null for the name or the type, so both have a fallback before they reach the %s
// of fprintf.
void log_gamepad(SDL_Gamepad* gamepad, SDL_Joystick* joystick) {
  const char* name = SDL_GetGamepadName(gamepad);
  const char* type = SDL_GetGamepadStringForType(SDL_GetGamepadType(gamepad));
  char guid[64] = {};
  SDL_GUIDToString(SDL_GetJoystickGUID(joystick), guid, sizeof guid);
  std::fprintf(stderr, "quillmere: controller connected: %s (type %s, vendor %04x, product %04x, guid %s)\n",
               name ? name : "gamepad", type ? type : "unknown", SDL_GetGamepadVendor(gamepad),
               SDL_GetGamepadProduct(gamepad), guid);
  // SDL allocates the mapping string for the caller, so it has to go back through SDL_free.
  if (char* mapping = SDL_GetGamepadMapping(gamepad)) {
    std::fprintf(stderr, "quillmere:   mapping: %s\n", mapping);
    SDL_free(mapping);
  }
}

// Records which raw buttons, axes and hats the gamepad layout already uses. SDL reports those
// twice, as gamepad and as joystick input, and capture and pressed() skip the raw form when it is
// marked. A joystick without a layout keeps every flag false, so all its raw inputs count.
void mark_covered(InputDevice& device) {
  // SDL returns -1 for a failed count; without the max the cast would turn that into an enormous
  // vector size.
  device.covered_buttons.assign(static_cast<std::size_t>(std::max(0, SDL_GetNumJoystickButtons(device.joystick))),
                                false);
  device.covered_axes.assign(static_cast<std::size_t>(std::max(0, SDL_GetNumJoystickAxes(device.joystick))), false);
  device.covered_hats.assign(static_cast<std::size_t>(std::max(0, SDL_GetNumJoystickHats(device.joystick))), false);
  if (!device.gamepad) return;
  // A layout can name an input the device does not have, so an index outside the vector is
  // dropped.
  const auto mark = [](std::vector<bool>& set, int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < set.size()) set[static_cast<std::size_t>(index)] = true;
  };
  int count = 0;
  // The pointer array is one SDL allocation that a single SDL_free releases; it is null on
  // failure, hence the test in the loop.
  SDL_GamepadBinding** bindings = SDL_GetGamepadBindings(device.gamepad, &count);
  for (int i = 0; bindings && i < count; ++i) {
    const SDL_GamepadBinding& b = *bindings[i];
    if (b.input_type == SDL_GAMEPAD_BINDTYPE_BUTTON) mark(device.covered_buttons, b.input.button);
    if (b.input_type == SDL_GAMEPAD_BINDTYPE_AXIS) mark(device.covered_axes, b.input.axis.axis);
    if (b.input_type == SDL_GAMEPAD_BINDTYPE_HAT) mark(device.covered_hats, b.input.hat.hat);
  }
  SDL_free(bindings);
}

}  // namespace

// The pointer goes into the devices_ vector, so opening or closing a device can invalidate it.
// Null means the id is not open here.
InputDevice* InputSystem::find_device(SDL_JoystickID id) {
  for (InputDevice& device : devices_)
    if (device.id == id) return &device;
  return nullptr;
}

// Returns true only when a device was added. An id already open gives false, which lets the
// callers announce a controller once although SDL sends both a joystick and a gamepad event for
// it.
bool InputSystem::open_device(SDL_JoystickID id, bool allow_raw) {
  if (find_device(id)) return false;
  InputDevice device;
  device.id = id;
  if (SDL_IsGamepad(id)) {
    device.gamepad = SDL_OpenGamepad(id);
    if (!device.gamepad) return false;
    // This joystick belongs to the gamepad and is closed with it; close_device must never close it
    // separately.
    device.joystick = SDL_GetGamepadJoystick(device.gamepad);
    log_gamepad(device.gamepad, device.joystick);
  } else {
    if (!allow_raw) return false;
    device.joystick = SDL_OpenJoystick(id);
    if (!device.joystick) return false;
    const char* name = SDL_GetJoystickName(device.joystick);
    std::fprintf(stderr, "quillmere: joystick connected without a gamepad layout: %s (vendor %04x, product %04x)\n",
                 name ? name : "joystick", SDL_GetJoystickVendor(device.joystick),
                 SDL_GetJoystickProduct(device.joystick));
  }
  mark_covered(device);
  devices_.push_back(std::move(device));
  return true;
}

bool InputSystem::close_device(SDL_JoystickID id) {
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if (it->id != id) continue;
    if (it->gamepad) SDL_CloseGamepad(it->gamepad);
    else SDL_CloseJoystick(it->joystick);
    // The erase invalidates the iterator, so the loop must not go on after it; the method returns
    // from inside the loop.
    devices_.erase(it);
    // A chord half-captured on a vanished pad can never be released; start it over.
    if (pending_chord_device_ == id) pending_chord_.clear();
    return true;
  }
  return false;
}

void InputSystem::devices_changed() {
  if (on_devices_changed_) on_devices_changed_();
}

// Returns true for any device event, even one that changed nothing, so handle_event passes it no
// further.
bool InputSystem::handle_device_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_JOYSTICK_ADDED:
    case SDL_EVENT_GAMEPAD_ADDED: {
      const SDL_JoystickID id = event.type == SDL_EVENT_GAMEPAD_ADDED ? event.gdevice.which : event.jdevice.which;
      // A joystick event may open a device raw, a gamepad event may not. Whichever comes second
      // finds the id open and causes no second notice.
      if (open_device(id, event.type == SDL_EVENT_JOYSTICK_ADDED)) {
        // open_device appends, so after it succeeds the last entry is the new device.
        const InputDevice& device = devices_.back();
        const char* name = device.gamepad ? SDL_GetGamepadName(device.gamepad) : SDL_GetJoystickName(device.joystick);
        notice_ = std::string("Controller connected: ") + (name && *name ? name : "gamepad");
        devices_changed();
      }
      return true;
    }
    case SDL_EVENT_GAMEPAD_REMAPPED:
      if (find_device(event.gdevice.which)) {
        // Closing and reopening rebuilds the covered flags, which the new layout may have changed.
        // The device moves to the end of devices_, and no connection notice is shown.
        close_device(event.gdevice.which);
        open_device(event.gdevice.which, true);
        notice_.clear();
        devices_changed();
      }
      return true;
    case SDL_EVENT_JOYSTICK_REMOVED:
    case SDL_EVENT_GAMEPAD_REMOVED: {
      const SDL_JoystickID id = event.type == SDL_EVENT_GAMEPAD_REMOVED ? event.gdevice.which : event.jdevice.which;
      // Both removal events can arrive for one pad; the second finds nothing to close and stays
      // silent.
      if (close_device(id)) {
        notice_ = "Controller disconnected";
        std::fprintf(stderr, "quillmere: controller disconnected\n");
        devices_changed();
      }
      return true;
    }
    default: return false;
  }
}

// Joysticks opened without a layout are left out. The pointers stay owned by the input system and
// are dead once close_device has run for them.
std::vector<SDL_Gamepad*> InputSystem::gamepads() const {
  std::vector<SDL_Gamepad*> out;
  for (const InputDevice& device : devices_)
    if (device.gamepad) out.push_back(device.gamepad);
  return out;
}

// Sends the same rumble to every open device and returns how many accepted it, so 0 means nothing
// will shake. A negative duration becomes 0 rather than wrapping to a huge unsigned one.
int InputSystem::rumble(std::uint16_t low, std::uint16_t high, int milliseconds) {
  const Uint32 duration = static_cast<Uint32>(std::max(0, milliseconds));
  int accepted = 0;
  for (const InputDevice& device : devices_) {
    const bool ok = device.gamepad ? SDL_RumbleGamepad(device.gamepad, low, high, duration)
                                   : SDL_RumbleJoystick(device.joystick, low, high, duration);
    if (ok) ++accepted;
  }
  return accepted;
}

// Returns how many lines SDL accepted, counting updates of known layouts (result 0) as well as new
// ones (result 1). A file that cannot be read gives 0.
int add_gamepad_layouts(const std::filesystem::path& file) {
  const auto bytes = read_file(file, gamepad_layouts_limit);
  if (!bytes) return 0;
  const std::string text(bytes->begin(), bytes->end());
  // The closing comma keeps one platform's name from matching the start of a longer one. The test
  // below adds a comma to the line too, so a line ending in "platform:Linux" still matches
  // "platform:Linux,".
  const std::string platform_field = std::string("platform:") + SDL_GetPlatform() + ",";
  int added = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack a newline; it then runs to the end of the text, and start moves past
    // the size and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // SDL matches the platform only when it reads a whole file; line by line it is ours.
    if (line.find("platform:") != std::string::npos && (line + ",").find(platform_field) == std::string::npos) continue;
    if (SDL_AddGamepadMapping(line.c_str()) >= 0) ++added;
  }
  return added;
}

}  // namespace quillmere
