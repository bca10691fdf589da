// Shortcuts as freedesktop desktop entries: "Quillmere.desktop" in $XDG_DATA_HOME/applications or in
// the desktop folder, with the program's icon installed once in the user's hicolor theme and removed
// with the last of them.
#include "platform/shortcuts.h"

#include "base/file_io.h"
#include "platform/platform.h"
#include "platform/trash.h"
#include "platform/xdg_folders.h"

#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillmere {
namespace {

constexpr const char* shortcut_file = "Quillmere.desktop";
// Still looked up beside the current name: creating a shortcut replaces a file of ours under this
// name, and removing one takes it away too.
constexpr const char* earlier_shortcut_file = "Lanternvale - Ember Chronicle.desktop";
constexpr const char* game_name = "Lanternvale: Ember Chronicle";
constexpr const char* icon_name = "quillmere";

// A lantern on a night-blue tile.
constexpr std::string_view icon_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
<rect x="2" y="2" width="60" height="60" rx="12" fill="#1d2340"/>
<path d="M26 12h12v5H26z" fill="#c9a45c"/>
<path d="M22 17h20l4 8v20l-4 6H22l-4-6V25z" fill="#3a2f24" stroke="#c9a45c" stroke-width="2"/>
<ellipse cx="32" cy="36" rx="7" ry="10" fill="#ffb347"/>
<ellipse cx="32" cy="38" rx="3.5" ry="6" fill="#fff1c1"/>
</svg>
)";

std::filesystem::path target_folder(ShortcutTarget target) {
  if (target == ShortcutTarget::desktop) return xdg::desktop_dir();
  const std::filesystem::path data = xdg::data_home();
  return data.empty() ? data : data / "applications";
}

std::filesystem::path earlier_path(ShortcutTarget target) {
  const std::filesystem::path folder = target_folder(target);
  return folder.empty() ? folder : folder / earlier_shortcut_file;
}

// What the launcher starts: the AppImage file itself when running from one (its mount is temporary).
std::filesystem::path program_path() { return platform::program_file(); }

// String values of a desktop entry escape backslashes and line breaks.
std::string escape_string(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

ShortcutOwnership ownership(const std::filesystem::path& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, error)) || error)
    return ShortcutOwnership::none;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool in_entry = false;
  while (std::getline(in, line)) {
    if (line.starts_with("[")) in_entry = line.starts_with("[Desktop Entry]");
    else if (in_entry && line.starts_with("Comment=") && line.find(shortcut_marker) != std::string::npos)
      return ShortcutOwnership::ours;
  }
  return ShortcutOwnership::foreign;
}

// The first letter matters: icon_path and icon_contents take a size starting with 's' as the SVG
// and anything else as a PNG.
constexpr const char* icon_sizes[] = {"scalable", "256x256"};

std::filesystem::path icon_path(const char* size) {
  const std::filesystem::path data = xdg::data_home();
  if (data.empty()) return data;
  const std::string file = std::string(icon_name) + (size[0] == 's' ? ".svg" : ".png");
  return data / "icons" / "hicolor" / size / "apps" / file;
}

// What the icon of `size` holds when we install it: from an AppImage the image's own icon (the mount
// goes away with the program), otherwise our built-in picture, which exists only as a scalable one.
std::optional<std::vector<std::uint8_t>> icon_contents(const char* size) {
  std::optional<std::vector<std::uint8_t>> bytes;
  const std::filesystem::path appdir = platform::appimage_dir();
  if (!appdir.empty())
    bytes = read_file(appdir / "usr" / "share" / "icons" / "hicolor" / size / "apps" / icon_path(size).filename());
  if (!bytes && size[0] == 's') bytes.emplace(icon_svg.begin(), icon_svg.end());
  return bytes;
}

// The menu finds the icon by name in the user's icon theme; each file is written only when missing.
void install_icon() {
  for (const char* size : icon_sizes) {
    const std::filesystem::path icon = icon_path(size);
    std::error_code error;
    if (icon.empty() || std::filesystem::exists(icon, error)) continue;
    const auto bytes = icon_contents(size);
    if (!bytes) continue;
    std::filesystem::create_directories(icon.parent_path(), error);
    write_file_atomic(icon, *bytes);
  }
}

// Once no shortcut of ours is left, the icons we installed for them go too. An icon of that name
// with other contents is someone else's and stays.
void remove_icon_if_unused() {
  if (shortcut_status(ShortcutTarget::applications) == ShortcutOwnership::ours ||
      shortcut_status(ShortcutTarget::desktop) == ShortcutOwnership::ours)
    return;
  const std::vector<std::uint8_t> built_in(icon_svg.begin(), icon_svg.end());
  for (const char* size : icon_sizes) {
    const std::filesystem::path icon = icon_path(size);
    if (icon.empty()) continue;
    const auto bytes = read_file(icon);
    if (!bytes || (*bytes != icon_contents(size) && *bytes != built_in)) continue;
    std::error_code error;
    std::filesystem::remove(icon, error);
  }
}

ShortcutResult failure(std::string message) {
  ShortcutResult result;
  result.message = std::move(message);
  return result;
}

}  // namespace

std::string desktop_exec_line(const std::filesystem::path& program) {
  // Inside double quotes, ", `, $ and \ take a backslash; % is doubled as field codes use it. The
  // string escaping of the whole value comes on top of that.
  std::string quoted = "\"";
  for (char c : program.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    if (c == '%') quoted.push_back('%');
    quoted.push_back(c);
  }
  quoted += "\" --play";
  return escape_string(quoted);
}

std::filesystem::path shortcut_path(ShortcutTarget target) {
  const std::filesystem::path folder = target_folder(target);
  return folder.empty() ? folder : folder / shortcut_file;
}

ShortcutOwnership shortcut_status(ShortcutTarget target) {
  const ShortcutOwnership current = ownership(shortcut_path(target));
  if (current != ShortcutOwnership::none) return current;
  return ownership(earlier_path(target)) == ShortcutOwnership::ours ? ShortcutOwnership::ours : ShortcutOwnership::none;
}

bool write_link(const std::filesystem::path& link_path, const std::filesystem::path& program, std::string& error) {
  const std::string text = std::string("[Desktop Entry]\n") + "Type=Application\n" + "Version=1.0\n" +
                           "Name=" + game_name + "\n" + "Comment=" + game_name + " " + shortcut_marker + "\n" +
                           "Exec=" + desktop_exec_line(program) + "\n" +
                           "Path=" + escape_string(program.parent_path().string()) + "\n" + "Icon=" + icon_name + "\n" +
                           "Terminal=false\n" + "Categories=Game;\n";
  if (!write_file_atomic(link_path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
    error = "Could not save " + link_path.string();
    return false;
  }
  // Desktops start only launchers marked executable.
  std::error_code ignored;
  std::filesystem::permissions(
      link_path,
      std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add, ignored);
  install_icon();
  return true;
}

ShortcutResult create_shortcut(ShortcutTarget target, bool replace_confirmed) {
  const std::filesystem::path program = program_path();
  if (program.empty()) return failure("Could not find the Quillmere program on disk.");
  const std::filesystem::path path = shortcut_path(target);
  if (path.empty()) return failure("Creating shortcuts is not available on this system yet.");
  const std::filesystem::path earlier = earlier_path(target);

  bool update = false;
  switch (ownership(path)) {
    case ShortcutOwnership::foreign:
      if (!replace_confirmed) {
        ShortcutResult ask;
        ask.needs_confirmation = true;
        ask.path = path;
        ask.message = path.string() +
                      " already exists and was not created by Quillmere. Replace it? (It will be moved to the "
                      "Trash.)";
        return ask;
      }
      if (!move_to_trash(path)) return failure("Could not move the existing " + path.string() + " to the Trash.");
      break;
    case ShortcutOwnership::ours: update = true; break;
    case ShortcutOwnership::none: update = ownership(earlier) == ShortcutOwnership::ours; break;
  }

  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::string write_error;
  if (!write_link(path, program, write_error)) return failure(write_error);
  if (earlier != path && ownership(earlier) == ShortcutOwnership::ours) move_to_trash(earlier);

  ShortcutResult done;
  done.ok = true;
  done.path = path;
  done.message = std::string(update ? "Shortcut updated:\n" : "Shortcut created:\n") + path.string();
  return done;
}

ShortcutResult remove_shortcut(ShortcutTarget target) {
  std::filesystem::path path = shortcut_path(target);
  const std::filesystem::path earlier = earlier_path(target);
  ShortcutOwnership owner = ownership(path);
  if (owner == ShortcutOwnership::none && ownership(earlier) == ShortcutOwnership::ours) {
    path = earlier;
    owner = ShortcutOwnership::ours;
  }
  ShortcutResult result;
  result.path = path;
  if (owner == ShortcutOwnership::none) {
    result.ok = true;
    result.message = "There is no shortcut to remove.";
  } else if (owner == ShortcutOwnership::foreign) {
    result.message = path.string() + " was not created by Quillmere, so it was left alone.";
  } else if (move_to_trash(path)) {
    if (earlier != path && ownership(earlier) == ShortcutOwnership::ours) move_to_trash(earlier);
    remove_icon_if_unused();
    result.ok = true;
    result.message = "Shortcut moved to the Trash.";
  } else {
    result.message = "Could not move " + path.string() + " to the Trash.";
  }
  return result;
}

}  // namespace quillmere
