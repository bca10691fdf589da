// The ten save-state slots of one ROM: "slot-N.qmst" files with a PNG thumbnail and a backup of the
// previous content beside them, in states/<ROM SHA-1>. Also the one-level undo of the last load.
// An empty "slot-N.auto" beside a slot says that its state is the automatic one written when the
// game was left, which a later automatic save may replace; every other state is the player's own.
#pragma once

#include "storage/state_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct Machine;

inline constexpr int state_slot_count = 10;

struct SlotInfo {
  int slot = 0;
  bool exists = false;
  std::string error;  // empty when usable
  std::uint64_t saved_at = 0;
  std::uint64_t play_frames = 0;
  std::string label;
  std::vector<std::uint16_t> thumbnail;  // 240 x 160 when usable
  bool automatic = false;                // written by the automatic save when the game was left

  bool usable() const { return exists && error.empty(); }
};

class StateSlots {
 public:
  // Creates the folder and moves a legacy automatic state into slot 1.
  StateSlots(const std::filesystem::path& states_dir, std::string rom_sha1, std::filesystem::path battery_path);

  const SlotInfo& slot_info(int slot);
  // The newest usable slot (of two saved in the same second, the file written last); -1 when none is
  // usable.
  int latest_slot();

  bool save_slot(int slot, const Machine& machine, std::string* message, const std::string& label = {});
  // The automatic state: saved like save_slot with an empty label, and marked as automatic.
  bool save_automatic_slot(int slot, const Machine& machine, std::string* message);
  bool load_slot(int slot, Machine& machine, std::string* message);
  bool undo_load(Machine& machine, std::string* message);
  bool rename_slot(int slot, const std::string& label, std::string* message);
  bool delete_slot(int slot, std::string* message);
  bool export_slot(int slot, std::filesystem::path destination, std::string* message);
  // Copies a state file of this ROM into the slot once its snapshot would load into `trial` (the
  // game, or a machine made like it), which is left as it is.
  bool import_slot(int slot, const std::filesystem::path& source, const Machine& trial, std::string* message);

  std::filesystem::path slot_path(int slot, const char* extension) const;
  bool slot_has_file(int slot) const;
  bool has_undo() const { return undo_.has_value(); }
  const std::filesystem::path& dir() const { return dir_; }
  int migrated() const { return migrated_; }

 private:
  int migrate_auto_state();
  // A slot's state becomes the player's: its automatic mark goes before anything else is written.
  void forget_automatic(int slot);
  void rebuild();
  void backup_battery_if_changed();

  std::filesystem::path dir_;
  std::string rom_sha1_;
  std::filesystem::path battery_path_;
  std::array<SlotInfo, state_slot_count + 1> slots_;
  bool slots_valid_ = false;
  int migrated_ = 0;
  std::optional<std::vector<std::uint8_t>> undo_;
};

// The folder of one ROM's slots: data_dir/"states"/<sha1>.
std::filesystem::path states_folder(const std::filesystem::path& data_dir, const std::string& rom_sha1);

}  // namespace quillmere
