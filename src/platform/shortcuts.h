// Launchers that start the game directly (the program with "--play"), in the applications menu or on
// the desktop. Ours carry a marker in their description, so a file of the same name made by someone
// else is never replaced without asking and never removed.
#pragma once

#include <filesystem>
#include <string>

namespace quillmere {

inline constexpr const char* shortcut_marker = "(Quillmere shortcut)";

enum class ShortcutTarget { applications = 0, desktop = 1 };
enum class ShortcutOwnership { none = 0, ours = 1, foreign = 2 };

struct ShortcutResult {
  bool ok = false;
  bool needs_confirmation = false;  // a file not made by us is in the way; ask, then call again confirmed
  std::string message;
  std::filesystem::path path;
};

ShortcutResult create_shortcut(ShortcutTarget target, bool replace_confirmed);
ShortcutResult remove_shortcut(ShortcutTarget target);
// The current name's ownership; when there is none there, ours if the earlier-named file is ours.
ShortcutOwnership shortcut_status(ShortcutTarget target);
// Where the shortcut goes; empty when the folder is unknown.
std::filesystem::path shortcut_path(ShortcutTarget target);
// Writes one launcher for the program; on failure `error` says why.
bool write_link(const std::filesystem::path& link_path, const std::filesystem::path& program_path, std::string& error);

// Exec= value that runs the program with "--play", quoted so that any path survives.
std::string desktop_exec_line(const std::filesystem::path& program_path);

}  // namespace quillmere
