// A stand-in for the program around the settings menu: it records what the pages ask and answers
// with what a test sets (no ROM chosen, hardcore off by default).
#pragma once

#include "ui/menu_host.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::test {

struct FakeMenuHost final : MenuHost {
  const RomImage* rom = nullptr;
  std::filesystem::path path;
  std::string message;
  bool hardcore = false;
  int rom_dialogs = 0;
  std::vector<std::string> notices;  // the timed notices' texts, in order
  std::vector<bool> fullscreen;      // each call's value, in order
  std::vector<std::string> opened;   // the addresses opened, in order

  SDL_Window* dialog_parent() override { return nullptr; }
  const RomImage* chosen_rom() override { return rom; }
  std::filesystem::path rom_path() override { return path; }
  std::string rom_message() override { return message; }
  void open_rom_dialog() override { ++rom_dialogs; }
  void draw_saves_section() override {}
  void draw_shortcut_section() override {}
  void set_timed_notice(std::string text, double) override { notices.push_back(std::move(text)); }
  void set_fullscreen(bool on) override { fullscreen.push_back(on); }
  bool hardcore_active() override { return hardcore; }
  std::size_t rewind_bytes() override { return 0; }
  double rewind_seconds() override { return 0.0; }
  double sound_latency_ms() override { return 0.0; }
  void open_url(const std::string& address) override { opened.push_back(address); }
};

}  // namespace quillmere::test
