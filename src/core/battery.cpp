// The battery file: save_mem mirrored to the file the machine was created with. Loaded at every
// reset; a second after the game changes its save the frame loop marks it due, and whoever runs the
// frames writes it then (never inside run_frame), always through a temporary file so that a crash or
// a full disk never leaves a half-written save behind.
#include <algorithm>
#include <cstdio>
#include <fstream>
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

void warn_unwritable(const std::filesystem::path& path) {
  std::ostringstream line;
  line << "warning: could not write save file " << std::quoted(path.string()) << '\n';
  std::fputs(line.str().c_str(), stderr);
}

}  // namespace

u32 battery_size(const Machine& m) { return m.has_eeprom ? m.eeprom_size : save_mem_size; }

void load_battery(Machine& m) {
  std::fill(std::begin(m.save_mem), std::end(m.save_mem), u8{0xFF});
  m.eeprom_bit_count = 0;
  m.eeprom_read_bit = 68;
  std::streamsize got = 0;
  if (!m.save_path.empty()) {
    std::error_code error;
    if (!std::filesystem::is_directory(m.save_path, error)) {
      std::ifstream in(m.save_path, std::ios::binary);
      if (in) {
        in.read(reinterpret_cast<char*>(m.save_mem), save_mem_size);
        got = in.gcount();
      }
    }
  }
  // A 512-byte file is a 4-kbit chip even before the game sends its first command.
  if (m.has_eeprom && got == 512) m.eeprom_size = 512;
  m.save_dirty = false;
  m.dirty_frames = 0;
}

void Machine::flush_save() {
  if (!save_dirty || save_path.empty()) return;
  if (!write_file_atomic(save_path, std::span<const u8>(save_mem, battery_size(*this)))) {
    // The data stays in memory, still marked dirty, and the next frame tries again.
    warn_unwritable(save_path);
    return;
  }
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
