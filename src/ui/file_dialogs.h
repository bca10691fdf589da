// The system's file dialogs for the save pages. SDL answers on its own thread; the answers wait here
// until the main thread takes them and hands each chosen path to the function the caller gave.
#pragma once

#include <SDL3/SDL.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {

// The start location to hand SDL for a dialog that should open inside `folder`: its UTF-8 text with
// a trailing "/", without which zenity opens the folder's parent with the folder selected. Empty
// for an empty path.
std::string dialog_folder_location(const std::filesystem::path& folder);

class FileDialogs {
 public:
  using Chosen = std::function<void(const std::filesystem::path&)>;

  // `filters` must outlive the dialog (static tables). A cancelled dialog calls nothing.
  void open_file(SDL_Window* parent, std::span<const SDL_DialogFileFilter> filters, const std::filesystem::path& start,
                 Chosen chosen);
  void save_file(SDL_Window* parent, std::span<const SDL_DialogFileFilter> filters,
                 const std::filesystem::path& suggested, Chosen chosen);

  // Main thread: runs the handlers of the dialogs answered since the last call.
  void take_answers();

  // Told (on the main thread) when the system could not show a dialog at all.
  std::function<void(const std::string& message)> on_failure;

  // Any thread: what a dialog answered (public for the dialog callback and for tests).
  void post_answer(Chosen chosen, std::filesystem::path path);
  void post_failure(std::string message);

 private:
  std::mutex mutex_;
  std::vector<std::pair<Chosen, std::filesystem::path>> answers_;
  std::vector<std::string> failures_;
};

}  // namespace quillmere
