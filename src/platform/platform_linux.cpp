// Linux implementation of platform.h.
#include "platform/platform.h"

#include "platform/appimage.h"
#include "platform/xdg_folders.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <system_error>

namespace quillmere::platform {

namespace {

ProgramLocation running_program() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  // The mount as the kernel names it, so that it compares with /proc/self/exe.
  const char* appdir = std::getenv("APPDIR");
  std::filesystem::path mount = appdir ? std::filesystem::canonical(appdir, error) : std::filesystem::path();
  if (appdir && error) mount = appdir;
  return locate_program(std::getenv("APPIMAGE"), appdir ? mount.c_str() : nullptr, exe);
}

}  // namespace

std::filesystem::path program_file() { return running_program().file; }

std::filesystem::path appimage_dir() { return running_program().appdir; }

std::filesystem::path executable_dir() {
  const std::filesystem::path folder = running_program().folder;
  if (!folder.empty()) return folder;
  // Without /proc (a sandbox, say) SDL may still know.
  if (const char* base = SDL_GetBasePath()) return std::filesystem::path(base);
  return {};
}

std::filesystem::path user_data_dir(const char* organisation, const char* application) {
  // The same XDG rule as the Trash and the shortcuts: a relative or empty $XDG_DATA_HOME is ignored
  // (SDL's preference path would take it, and put the data below the working folder).
  const std::filesystem::path base = xdg::data_home();
  if (base.empty()) return {};
  const std::filesystem::path folder = base / organisation / application;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

bool show_error_box(const std::string& title, const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace quillmere::platform
