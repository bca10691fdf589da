#include "storage/state_slots.h"

#include "base/file_io.h"
#include "core/machine.h"
#include "core/machine_view.h"
#include "platform/trash.h"
#include "storage/battery_transfer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>

namespace quillmere {
namespace {

// The files that make up one slot, shifted and deleted together. The state file comes first, so a
// deletion that fails on it has not touched the other two.
constexpr const char* slot_extensions[] = {".qmst", ".png", ".bak"};
constexpr const char* different_rom = "That save state was made with a different ROM.";

bool set_message(std::string* message, std::string text) {
  if (message) *message = std::move(text);
  return false;
}

std::string slot_empty(int slot) { return "Slot " + std::to_string(slot) + " is empty."; }

bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The previous content of a slot, kept beside it before it is replaced. A second name for the same
// file costs no copying: the slot is then replaced by a rename, which leaves the backup's data alone.
// Where links are not possible the bytes are copied.
void keep_backup(const std::filesystem::path& slot_file, const std::filesystem::path& backup_file) {
  if (!file_exists(slot_file) || link_atomic(slot_file, backup_file)) return;
  const FileRead old = read_regular_file(slot_file, state_file_limit, WhenLarger::read_start);
  if (old.ok()) write_file_atomic(backup_file, old.bytes);
}

bool written_later(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error_a, error_b;
  const auto time_a = std::filesystem::last_write_time(a, error_a);
  const auto time_b = std::filesystem::last_write_time(b, error_b);
  return !error_a && !error_b && time_a > time_b;
}

// Out-of-range numbers go to the nearest slot (0 becomes 1, 99 becomes 10), which keeps indexes
// into slots_ valid.
int clamp_slot(int slot) { return std::clamp(slot, 1, state_slot_count); }

// A slot file is at most a whole state; a longer one is cut there, like the format's ignored tail.
FileRead read_slot_file(const std::filesystem::path& path) {
  return read_regular_file(path, state_file_limit, WhenLarger::read_start);
}

// A slot whose file is there but cannot be read (a pipe, a folder, no permission) is not empty.
std::string unreadable_slot(const FileRead& read) { return "The file can't be read: " + read.reason + "."; }

}  // namespace

std::filesystem::path states_folder(const std::filesystem::path& data_dir, const std::string& rom_sha1) {
  return data_dir / "states" / rom_sha1;
}

StateSlots::StateSlots(const std::filesystem::path& states_dir, std::string rom_sha1,
                       std::filesystem::path battery_path)
    : dir_(states_dir), rom_sha1_(std::move(rom_sha1)), battery_path_(std::move(battery_path)) {
  std::error_code error;
  std::filesystem::create_directories(dir_, error);
  migrated_ = migrate_auto_state();
}

std::filesystem::path StateSlots::slot_path(int slot, const char* extension) const {
  return dir_ / ("slot-" + std::to_string(slot) + extension);
}

// Looks at the disk rather than the cache and is true even for a damaged state. The number is not
// clamped, which migrate_auto_state() relies on only within 1 to 10.
bool StateSlots::slot_has_file(int slot) const { return file_exists(slot_path(slot, ".qmst")); }

namespace {

// The move of a legacy automatic state, written down before the first rename and after each slot:
// which slot was free, and the lowest slot whose files have all moved up. A start after a kill reads
// it and goes on from there, so no rename is repeated onto a file that had not moved yet.
struct MigrationJournal {
  int free_slot = 0;
  int moved_down_to = 0;
};

constexpr const char* journal_name = "auto-migration.txt";

std::optional<MigrationJournal> read_journal(const std::filesystem::path& file) {
  const auto bytes = read_file(file, 256);
  if (!bytes) return std::nullopt;
  MigrationJournal journal;
  const std::string text(bytes->begin(), bytes->end());
  if (std::sscanf(text.c_str(), "free %d\nmoved %d", &journal.free_slot, &journal.moved_down_to) != 2 ||
      journal.free_slot < 1 || journal.free_slot > state_slot_count || journal.moved_down_to < 1 ||
      journal.moved_down_to > journal.free_slot)
    return std::nullopt;
  return journal;
}

bool write_journal(const std::filesystem::path& file, const MigrationJournal& journal) {
  const std::string text =
      "free " + std::to_string(journal.free_slot) + "\nmoved " + std::to_string(journal.moved_down_to) + "\n";
  return write_file_atomic(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

// Earlier versions kept one automatic state as "auto.*". It becomes slot 1; the slots in front of the
// first free one move up by one to make room (slot 10 goes to the Trash when all are taken). A kill at
// any point resumes at the next start from the journal.
int StateSlots::migrate_auto_state() {
  const auto auto_path = [this](const char* extension) { return dir_ / (std::string("auto") + extension); };
  const std::filesystem::path journal_file = dir_ / journal_name;
  std::optional<MigrationJournal> journal = read_journal(journal_file);
  if (!journal && !file_exists(auto_path(".qmst"))) return 0;
  if (!journal) {
    // The slots move; no mark may be left beside a state it was not written for.
    for (int slot = 1; slot <= state_slot_count; ++slot) forget_automatic(slot);
    int free_slot = 1;
    while (free_slot <= state_slot_count && slot_has_file(free_slot)) ++free_slot;
    free_slot = std::min(free_slot, state_slot_count);
    // What is left in the slot that receives the others (all of slot 10 when every slot is taken, or
    // a thumbnail or backup without its state) goes to the Trash rather than away.
    for (const char* extension : slot_extensions)
      if (file_exists(slot_path(free_slot, extension)) && !move_to_trash(slot_path(free_slot, extension))) return 0;
    journal = MigrationJournal{free_slot, free_slot};
    if (!write_journal(journal_file, *journal)) return 0;
  }
  for (int k = journal->moved_down_to - 1; k >= 1; --k) {
    // Slot k + 1 is empty but for what of slot k already moved into it.
    for (const char* extension : slot_extensions) {
      std::error_code error;
      if (file_exists(slot_path(k, extension)))
        std::filesystem::rename(slot_path(k, extension), slot_path(k + 1, extension), error);
    }
    journal->moved_down_to = k;
    if (!write_journal(journal_file, *journal)) return 0;
  }
  for (const char* extension : slot_extensions) {
    std::error_code error;
    if (file_exists(auto_path(extension)))
      std::filesystem::rename(auto_path(extension), slot_path(1, extension), error);
  }
  sync_folder(dir_);
  std::error_code error;
  std::filesystem::remove(journal_file, error);
  slots_valid_ = false;
  return journal->free_slot - 1;
}

void StateSlots::rebuild() {
  for (int slot = 1; slot <= state_slot_count; ++slot) {
    SlotInfo info;
    info.slot = slot;
    // The list needs only the header and the thumbnail, which lie at the start of the file.
    const FileRead read = read_regular_file(slot_path(slot, ".qmst"), state_preview_limit, WhenLarger::read_start);
    if (!read.ok() && read.problem != ReadProblem::missing) {
      info.exists = true;
      info.error = unreadable_slot(read);
    } else if (read.ok()) {
      info.exists = true;
      StateFile file;
      std::string message;
      if (!parse_state_file(read.bytes, false, file, &message)) {
        info.error = message;
      } else if (file.rom_sha1 != rom_sha1_) {
        info.error = "Made with a different ROM.";
        info.label = std::move(file.label);  // start-up names the slot when it refuses it
      } else {
        info.saved_at = file.saved_at;
        info.play_frames = file.play_frames;
        info.label = std::move(file.label);
        info.thumbnail = std::move(file.thumbnail);
      }
      info.automatic = file_exists(slot_path(slot, ".auto"));
    }
    slots_[std::size_t(slot)] = std::move(info);
  }
  slots_valid_ = true;
}

const SlotInfo& StateSlots::slot_info(int slot) {
  if (!slots_valid_) rebuild();
  return slots_[std::size_t(clamp_slot(slot))];
}

int StateSlots::latest_slot() {
  int best = -1;
  for (int slot = 1; slot <= state_slot_count; ++slot) {
    const SlotInfo& info = slot_info(slot);
    if (!info.usable()) continue;
    // Saved in the same second (a state, then the automatic one when the game was left): the file
    // written last.
    const SlotInfo* latest = best < 0 ? nullptr : &slot_info(best);
    if (!latest || info.saved_at > latest->saved_at ||
        (info.saved_at == latest->saved_at && written_later(slot_path(slot, ".qmst"), slot_path(best, ".qmst"))))
      best = slot;
  }
  return best;
}

bool StateSlots::save_slot(int slot, const Machine& machine, std::string* message, const std::string& label) {
  slot = clamp_slot(slot);
  const SlotInfo& current = slot_info(slot);
  const std::string kept_label = label.empty() && current.usable() ? current.label : label;
  const std::vector<std::uint8_t> snapshot = machine.save_snapshot();
  const MachineView view(machine);
  const std::span<const std::uint16_t> picture = view.screen().first(thumbnail_pixels);
  const std::vector<std::uint8_t> file =
      build_state_file(rom_sha1_, std::uint64_t(std::time(nullptr)), view.frame_count(), kept_label, picture, snapshot);
  const std::filesystem::path path = slot_path(slot, ".qmst");
  forget_automatic(slot);
  keep_backup(path, slot_path(slot, ".bak"));
  if (!write_file_atomic(path, file)) {
    slots_valid_ = false;
    return set_message(message, "Could not write " + path.string());
  }
  write_png(slot_path(slot, ".png"), picture);
  slots_valid_ = false;
  return true;
}

bool StateSlots::save_automatic_slot(int slot, const Machine& machine, std::string* message) {
  slot = clamp_slot(slot);
  if (!save_slot(slot, machine, message)) return false;
  // Marked only once the state is whole: a crash in between leaves it counted as the player's, kept.
  if (!write_file_atomic(slot_path(slot, ".auto"), std::span<const std::uint8_t>()))
    return set_message(message, "Could not write " + slot_path(slot, ".auto").string());
  return true;
}

void StateSlots::forget_automatic(int slot) {
  std::error_code error;
  std::filesystem::remove(slot_path(slot, ".auto"), error);
  slots_valid_ = false;
}

void StateSlots::backup_battery_if_changed() {
  const auto battery = read_file(battery_path_);
  const auto backups = list_backups(backups_folder(battery_path_), battery_path_.stem().string());
  if (battery && !backups.empty()) {
    const auto newest = read_file(backups.front());
    if (newest && *newest == *battery) return;
  }
  backup_battery_save(battery_path_, backups_folder(battery_path_), battery_backups_kept);
}

bool StateSlots::load_slot(int slot, Machine& machine, std::string* message) {
  slot = clamp_slot(slot);
  const FileRead read = read_slot_file(slot_path(slot, ".qmst"));
  if (read.problem == ReadProblem::missing) return set_message(message, slot_empty(slot));
  if (!read.ok()) return set_message(message, unreadable_slot(read));
  StateFile file;
  if (!parse_state_file(read.bytes, true, file, message)) return false;
  if (file.rom_sha1 != rom_sha1_) return set_message(message, different_rom);
  std::vector<std::uint8_t> before = machine.save_snapshot();
  backup_battery_if_changed();
  const SnapshotLoad loaded = machine.load_snapshot(file.snapshot);
  if (!loaded.ok) return set_message(message, loaded.message);
  undo_ = std::move(before);
  return true;
}

bool StateSlots::undo_load(Machine& machine, std::string* message) {
  if (!undo_) return set_message(message, "There is nothing to undo.");
  const SnapshotLoad loaded = machine.load_snapshot(*undo_);
  if (!loaded.ok) return set_message(message, loaded.message);
  undo_.reset();
  return true;
}

bool StateSlots::rename_slot(int slot, const std::string& label, std::string* message) {
  slot = clamp_slot(slot);
  const std::filesystem::path path = slot_path(slot, ".qmst");
  const FileRead read = read_slot_file(path);
  if (read.problem == ReadProblem::missing) return false;
  if (!read.ok()) return set_message(message, unreadable_slot(read));
  const std::vector<std::uint8_t>* bytes = &read.bytes;
  StateFile file;
  if (!parse_state_file(*bytes, false, file, message)) return false;
  std::vector<std::uint8_t> renamed =
      build_state_header(file.rom_sha1, file.creator, file.saved_at, file.play_frames, label);
  renamed.insert(renamed.end(), bytes->begin() + std::ptrdiff_t(file.blobs_offset), bytes->end());
  if (!write_file_atomic(path, renamed)) return set_message(message, "Could not write " + path.string());
  slots_valid_ = false;
  return true;
}

bool StateSlots::delete_slot(int slot, std::string* message) {
  slot = clamp_slot(slot);
  forget_automatic(slot);
  for (const char* extension : slot_extensions) {
    const std::filesystem::path path = slot_path(slot, extension);
    if (!file_exists(path)) continue;
    if (!move_to_trash(path)) {
      slots_valid_ = false;
      return set_message(message, "Could not move " + path.string() + " to the Trash.");
    }
  }
  slots_valid_ = false;
  return true;
}

bool StateSlots::export_slot(int slot, std::filesystem::path destination, std::string* message) {
  slot = clamp_slot(slot);
  const FileRead read = read_slot_file(slot_path(slot, ".qmst"));
  if (read.problem == ReadProblem::missing) return set_message(message, slot_empty(slot));
  if (!read.ok()) return set_message(message, unreadable_slot(read));
  if (destination.extension() != ".qmst") destination += ".qmst";
  if (!write_file_atomic(destination, read.bytes))
    return set_message(message, "Could not write " + destination.string());
  return true;
}

bool StateSlots::import_slot(int slot, const std::filesystem::path& source, const Machine& trial,
                             std::string* message) {
  slot = clamp_slot(slot);
  // Whatever follows the snapshot is ignored by the format, so it is neither read nor kept.
  const FileRead read = read_regular_file(source, state_file_limit, WhenLarger::read_start);
  if (!read.ok()) return set_message(message, "Could not read " + source.string());
  StateFile file;
  if (!parse_state_file(read.bytes, true, file, message)) return false;
  if (file.rom_sha1 != rom_sha1_) return set_message(message, different_rom);
  // A file can hold together as a state file and still carry a snapshot no load would take.
  if (const SnapshotLoad tried = trial.check_snapshot(file.snapshot); !tried.ok)
    return set_message(message, tried.message);
  const std::filesystem::path path = slot_path(slot, ".qmst");
  forget_automatic(slot);
  keep_backup(path, slot_path(slot, ".bak"));
  const std::span<const std::uint8_t> state(read.bytes.data(), file.end_offset);
  if (!write_file_atomic(path, state)) return set_message(message, "Could not write " + path.string());
  write_png(slot_path(slot, ".png"), file.thumbnail);
  slots_valid_ = false;
  return true;
}

}  // namespace quillmere
