// The "States" page of the settings menu: the ten save-state slots as cards with their thumbnails,
// and every slot operation (save, load, undo of a load, rename, delete, export, import).
#pragma once

#include "ui/file_dialogs.h"
#include "ui/save_widgets.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace quillmere {

class Config;
class StateSlots;
struct SlotInfo;

// What the page needs of the window around it; the slots and their actions come from the session.
struct StatesHost {
  Config* config = nullptr;
  SDL_Window* window = nullptr;      // parent of the file dialogs
  SDL_Renderer* renderer = nullptr;  // makes the thumbnails' textures
  std::function<std::filesystem::path()> rom_folder;
  std::function<void()> close_menu;
};

// Columns, card width and thumbnail size for `available_width` of page.
struct SlotGrid {
  int columns = 1;
  float card_width = 0;
  float thumb_width = 0;
  float thumb_height = 0;
};
SlotGrid slot_grid(float available_width);

// The title shortened to `max_width`: while it is wider, its last four characters give way to "...".
std::string fit_title(std::string title, float max_width, const std::function<float(const std::string&)>& width_of);

// Which of a slot's actions need a usable state: Load, Export and Rename. (Delete takes any file,
// damaged or not; Save and "Import into this slot..." are always offered.)
struct SlotActions {
  bool load = false;
  bool export_file = false;
  bool rename = false;
};
SlotActions slot_actions(const SlotInfo& info);

// "Page Up save  F9 new  Page Down load  F6/F7 slot" from the player's first binding of each shortcut.
std::string state_shortcut_hint(Config& config);

class StatesPage {
 public:
  StatesPage(SessionActions& actions, StatesHost host, FileDialogs& dialogs)
      : actions_(actions), host_(std::move(host)), dialogs_(dialogs) {}
  ~StatesPage();
  StatesPage(const StatesPage&) = delete;
  StatesPage& operator=(const StatesPage&) = delete;

  void draw();
  // Frees the thumbnails' textures (before the renderer goes, or when another ROM is chosen).
  void release_textures();

  // Slots whose popups are open (-1: none), for tests.
  int rename_slot() const { return rename_slot_; }
  int delete_slot() const { return delete_slot_; }

 private:
  void draw_card(StateSlots& slots, int slot, const SlotGrid& grid, int current);
  void draw_thumbnail(StateSlots& slots, int slot, const SlotGrid& grid);
  void draw_more_menu(StateSlots& slots, int slot);
  void draw_popups();
  void make_current(int slot);

  struct SlotTexture {
    SDL_Texture* texture = nullptr;
    std::uint64_t saved_at = 0;  // the time of the state it shows
  };

  SessionActions& actions_;
  StatesHost host_;
  FileDialogs& dialogs_;
  std::array<SlotTexture, 11> textures_{};
  std::string textures_dir_;  // the slot folder the textures were made from
  int rename_slot_ = -1;
  std::array<char, 64> rename_buffer_{};
  int delete_slot_ = -1;
  int transfer_slot_ = 0;
  bool open_rename_ = false, open_delete_ = false;
};

}  // namespace quillmere
