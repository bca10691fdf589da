// Services the operating system provides, behind one interface so that callers never see which
// system they run on. One implementation file per system (platform_linux.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace quillmere::platform {

// The file the user starts: the AppImage file when running from one, else the executable; empty
// when the system cannot tell. Never a path inside an AppImage's temporary mount.
std::filesystem::path program_file();

// Folder of program_file() (beside the AppImage, not inside its mount); empty when unknown.
std::filesystem::path executable_dir();

// The mounted image's folder when running from an AppImage, else empty.
std::filesystem::path appimage_dir();

// The per-user preference folder for organisation and application (both levels are created);
// empty when it cannot be determined or created.
std::filesystem::path user_data_dir(const char* organisation, const char* application);

// A modal error message box; returns false when none could be shown (no display, for example).
bool show_error_box(const std::string& title, const std::string& text);

}  // namespace quillmere::platform
