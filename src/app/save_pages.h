// The parts of the settings menu that work on the player's saved progress: the States page and the
// Game page's Saves and Shortcut sections, with the file dialogs they open. App owns one and tells
// them what they need in save_pages.cpp.
#pragma once

#include "ui/file_dialogs.h"
#include "ui/save_transfer.h"
#include "ui/saves_section.h"
#include "ui/shortcut_section.h"
#include "ui/states_page.h"

#include <optional>

namespace quillmere {

struct SavePages {
  FileDialogs dialogs;
  std::optional<SaveTransfer> transfer;
  std::optional<SavesSection> saves;
  std::optional<ShortcutSection> shortcuts;
  std::optional<StatesPage> states;
};

}  // namespace quillmere
