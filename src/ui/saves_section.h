// The Saves section of the Game page: the saves folder, battery-save import with its confirmation,
// export, and the backups that can be restored.
#pragma once

#include "ui/file_dialogs.h"
#include "ui/save_transfer.h"
#include "ui/save_widgets.h"

#include <SDL3/SDL.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace quillmere {

struct SavesSectionHost {
  SDL_Window* window = nullptr;                         // parent of the file dialogs
  std::function<std::filesystem::path()> saves_folder;  // "saves" in the data folder
  std::function<std::filesystem::path()> rom_folder;    // where the dialogs start; empty without a ROM
};

class SavesSection {
 public:
  SavesSection(SavesSectionHost host, SaveTransfer& transfer, FileDialogs& dialogs)
      : host_(std::move(host)), transfer_(transfer), dialogs_(dialogs) {}

  // Draws the section (heading included) and its popups.
  void draw();

 private:
  void draw_confirm_popup();
  void draw_backups_popup();

  SavesSectionHost host_;
  SaveTransfer& transfer_;
  FileDialogs& dialogs_;
  bool backups_request_ = false;                // opens "Restore a backup" on the next frame
  std::vector<std::filesystem::path> backups_;  // listed when the popup was asked for
};

}  // namespace quillmere
