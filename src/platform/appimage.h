// Running from an AppImage: the executable sits inside a temporary, read-only mount of the image,
// while the file the user keeps, starts, updates and keeps settings beside is the image itself.
// The runtime says so through APPIMAGE (the image file) and APPDIR (the mount). These functions are
// pure, so the choices are tested without a mount.
#pragma once

#include <filesystem>

namespace quillmere::platform {

struct ProgramLocation {
  std::filesystem::path file;    // what the user starts: the AppImage, or the executable itself
  std::filesystem::path folder;  // the folder of `file`: where portable.txt and userdata live
  std::filesystem::path appdir;  // the mounted image when running from an AppImage, else empty
  bool from_appimage = false;
};

// `appimage` and `appdir` are the environment's values (null when unset), `executable` the running
// executable (/proc/self/exe). Counts as an AppImage only when APPIMAGE names an absolute path and the
// executable lies inside APPDIR: a plain build started from an AppImage's process inherits the
// variables but not the mount.
ProgramLocation locate_program(const char* appimage, const char* appdir, const std::filesystem::path& executable);

}  // namespace quillmere::platform
