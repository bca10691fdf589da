// What the settings menu's pages read from and ask of the program around them (the window, or a
// test). The settings themselves are the Config the panel is given.
#pragma once

#include <SDL3/SDL.h>

#include <filesystem>
#include <string>

namespace quillmere {

struct RomImage;

class MenuHost {
 public:
  virtual ~MenuHost() = default;
  // The parent of the menu's file dialogs (may be null).
  virtual SDL_Window* dialog_parent() = 0;
  // Game page.
  virtual const RomImage* chosen_rom() = 0;  // null while no ROM is chosen
  virtual std::filesystem::path rom_path() = 0;
  virtual std::string rom_message() = 0;  // why the last ROM offered was refused; empty when none was
  virtual void open_rom_dialog() = 0;
  virtual void draw_saves_section() = 0;     // heading included
  virtual void draw_shortcut_section() = 0;  // heading included
  // A short text under the launcher's buttons that disappears after `seconds`.
  virtual void set_timed_notice(std::string text, double seconds) = 0;
  // Display page.
  virtual void set_fullscreen(bool on) = 0;
  // Controls page: what the rewind history holds now (bytes, and seconds of play it reaches back).
  virtual std::size_t rewind_bytes() = 0;
  virtual double rewind_seconds() = 0;
  // Sound page: the sound's latency as heard, the queue plus the device's buffer (0 without sound).
  virtual double sound_latency_ms() = 0;
  // Cheats page: the cheats cannot change while hardcore mode is on.
  virtual bool hardcore_active() = 0;
  // About page: opens an address in the system browser.
  virtual void open_url(const std::string& address) = 0;
};

}  // namespace quillmere
