// The question a quit asks while the game's progress is not in its battery file: write it again,
// write it somewhere else, keep playing, or quit and lose it.
#pragma once

#include <string>

namespace quillmere {

enum class UnsavedQuitChoice { none, retry, export_elsewhere, keep_playing, quit_anyway };

struct UnsavedQuitView {
  std::string title;  // the battery notice's title and detail
  std::string detail;
  std::string status;  // what the last try or export came to; empty before either
  bool status_error = false;
  bool exported = false;  // the progress was written elsewhere, so quitting loses none of it
};

// Opens the popup when `open_now`, then draws it while open; what the player chose this frame.
UnsavedQuitChoice draw_unsaved_quit_dialog(bool open_now, const UnsavedQuitView& view);

}  // namespace quillmere
