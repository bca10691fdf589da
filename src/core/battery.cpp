// The battery file: save_mem mirrored to the file the machine was created with. Loaded at every
// reset; a second after the game changes its save the frame loop marks it due, and whoever runs the
// frames writes it then (never inside run_frame), always through a temporary file so that a crash or
// a full disk never leaves a half-written save behind.
#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <span>
#include <sstream>
#include <string>
#include <system_error>

#include "base/file_io.h"
#include "core/save.h"
#include "core/units.h"

namespace quillmere {

namespace {

constexpr u32 autosave_frames = 60;  // one second of emulated frames

void warn_unwritable(const std::filesystem::path& path, const std::string& why) {
  std::ostringstream line;
  line << "warning: could not write save file " << std::quoted(path.string()) << ": " << why
       << " (the save is kept in memory and written when possible)\n";
  std::fputs(line.str().c_str(), stderr);
}

}  // namespace

u32 battery_size(const Machine& m) { return m.has_eeprom ? m.eeprom_size : save_mem_size; }

void load_battery(Machine& m) {
  std::fill(std::begin(m.save_mem), std::end(m.save_mem), u8{0xFF});
  m.eeprom_bit_count = 0;
  m.eeprom_read_bit = 68;
  std::size_t got = 0;
  if (!m.save_path.empty()) {
    // Only the first save_mem_size bytes of a longer file are the save; a pipe or a device is not read.
    const FileRead read = read_regular_file(m.save_path, save_mem_size, WhenLarger::read_start);
    if (read.ok()) {
      got = read.bytes.size();
      std::copy(read.bytes.begin(), read.bytes.end(), m.save_mem);
    } else if (read.problem != ReadProblem::missing) {
      std::ostringstream line;
      line << "warning: could not read save file " << std::quoted(m.save_path.string()) << ": " << read.reason << '\n';
      std::fputs(line.str().c_str(), stderr);
    }
  }
  // A 512-byte file is a 4-kbit chip even before the game sends its first command.
  if (m.has_eeprom && got == 512) m.eeprom_size = 512;
  m.save_dirty = false;
  m.dirty_frames = 0;
}

void Machine::flush_save() {
  if (!save_dirty || save_path.empty()) return;
  std::string why;
  if (!write_file_atomic(save_path, std::span<const u8>(save_mem, battery_size(*this)), &why)) {
    // The data stays in memory, still marked dirty, and the next frame tries again. One warning
    // for the whole streak of failures, not one a frame.
    if (!save_write_failing) warn_unwritable(save_path, why);
    save_write_failing = true;
    save_write_error = std::move(why);
    return;
  }
  if (save_write_failing) {
    std::ostringstream line;
    line << "note: save file " << std::quoted(save_path.string()) << " written again\n";
    std::fputs(line.str().c_str(), stderr);
  }
  save_write_failing = false;
  save_write_error.clear();
  save_dirty = false;
  dirty_frames = 0;
}

void battery_autosave_tick(Machine& m) {
  // The count is not restarted by further writes, and after a failed write it stays at the limit so
  // the write stays due and every following frame retries.
  if (m.save_dirty && m.dirty_frames < autosave_frames) ++m.dirty_frames;
}

bool Machine::battery_write_due() const { return save_dirty && dirty_frames >= autosave_frames && !save_path.empty(); }

}  // namespace quillmere
