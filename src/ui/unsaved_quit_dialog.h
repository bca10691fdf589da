// The question asked when the game would end while its progress is not in its battery file (a quit,
// a restart, another ROM, an imported save): write it again, write it somewhere else, go back, or go
// on and lose it.
#pragma once

#include <string>

namespace quillmere {

enum class UnsavedQuitChoice { none, retry, export_elsewhere, keep_playing, quit_anyway };

// What would end the game.
enum class UnsavedEnding { quit, restart, hardcore_restart, change_rom, import_save };

// The words of the question for one ending.
struct UnsavedEndingWords {
  const char* heading;       // the popup's title
  const char* loses;         // what going on now loses
  const char* back;          // the button that keeps the game
  const char* anyway;        // the button that goes on without the progress
  const char* after_export;  // that button once the progress was written elsewhere
  const char* back_note;     // what going back means besides, or empty
  const char* asked_before;  // "quitting" in "the player is asked before quitting"
};
UnsavedEndingWords unsaved_ending_words(UnsavedEnding ending);

struct UnsavedQuitView {
  UnsavedEnding ending = UnsavedEnding::quit;
  std::string title;  // the battery notice's title and detail
  std::string detail;
  std::string status;  // what the last try or export came to; empty before either
  bool status_error = false;
  bool exported = false;  // the progress was written elsewhere, so going on loses none of it
};

struct UnsavedQuitFrame {
  UnsavedQuitChoice choice = UnsavedQuitChoice::none;  // what the player chose this frame
  bool taking_keys = false;                            // the popup is drawn and its first button has the keyboard focus
};

// Opens the popup when `open_now`, then draws it while open.
UnsavedQuitFrame draw_unsaved_quit_dialog(bool open_now, const UnsavedQuitView& view);

}  // namespace quillmere
