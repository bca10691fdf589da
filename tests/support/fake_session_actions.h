// A stand-in for the game session behind the save pages: it records what the pages ask and keeps the
// status line; slots and saves go to a real StateSlots when one is given.
#pragma once

#include "core/machine.h"
#include "session/session_actions.h"
#include "storage/state_slots.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillmere::test {

struct FakeSessionActions final : SessionActions {
  StateSlots* state_slots = nullptr;
  const Machine* machine = nullptr;  // what "Save" writes into state_slots
  bool game = true;
  int current = 1;
  std::filesystem::path battery;
  std::function<void()> on_flush;  // what the running game had in memory goes to the battery file
  bool unwritten = false;          // the battery file lacks the running game's progress even after a flush
  std::string calls;               // "flush ", "restart " in the order asked
  std::vector<int> loaded, saved;
  StatusLine line;

  StateSlots* slots() override { return state_slots; }
  bool has_game() const override { return game; }
  int current_slot() const override { return current; }
  void set_current_slot(int slot) override { current = slot; }
  bool save_to_slot(int slot) override {
    saved.push_back(slot);
    return state_slots && machine && state_slots->save_slot(slot, *machine, nullptr);
  }
  bool save_to_new_slot() override { return false; }
  bool load_slot(int slot) override {
    loaded.push_back(slot);
    return true;
  }
  bool can_undo_load() override { return false; }
  bool undo_load() override { return false; }
  bool rename_slot(int, const std::string&) override { return false; }
  bool delete_slot(int) override { return false; }
  bool export_slot(int, const std::filesystem::path&) override { return false; }
  bool import_slot(int, const std::filesystem::path&) override { return false; }
  StatusLine status() const override { return line; }
  void set_status(std::string text, bool error) override { line = {std::move(text), error}; }
  std::filesystem::path battery_path() const override { return battery; }
  void flush_battery() override {
    calls += "flush ";
    if (on_flush) on_flush();
  }
  bool battery_unwritten() override {
    flush_battery();
    return unwritten;
  }
  void restart_from_battery_file() override { calls += "restart "; }
};

}  // namespace quillmere::test
