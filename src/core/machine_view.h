// What code outside the core sees of a machine: the picture, the memories the game keeps its state
// in, the battery's bytes and the frame count, read-only. Machine's fields are the core's own; the
// view is how the interface, the save states, the achievements and the runners read a running game.
#pragma once

#include <cstdint>
#include <span>

#include "core/machine.h"
#include "core/memory/bus.h"
#include "core/save.h"

namespace quillmere {

class MachineView {
 public:
  explicit MachineView(const Machine& machine) : m_(&machine) {}

  // The last frame's 240 x 160 picture, XBGR1555 (thumbnails, frame dumps, the paused game).
  std::span<const std::uint16_t> screen() const { return {m_->frame_buffer, screen_width * screen_height}; }
  // The picture as shown: screen(), or the wider widescreen picture while a margin is set.
  const std::uint16_t* picture() const { return margin() ? m_->wide_frame.data() : m_->frame_buffer; }
  int picture_width() const { return int(screen_width) + 2 * margin(); }
  // Columns added on each side of the 240 in picture(); 0 without the widescreen view.
  int margin() const { return m_->wide_frame.empty() ? 0 : m_->wide_margin; }

  std::span<const std::uint8_t> work_ram() const { return {m_->ewram, ewram_size}; }
  std::span<const std::uint8_t> internal_ram() const { return {m_->iwram, iwram_size}; }
  // The save memory as far as the battery file holds it (the EEPROM's size, or the whole SRAM).
  std::span<const std::uint8_t> save_memory() const { return {m_->save_mem, battery_size(*m_)}; }
  // Frames run since power-on.
  std::uint64_t frame_count() const { return m_->frame_count; }

 private:
  const Machine* m_;
};

// The work RAM for the features that change the game's own values after a frame (cheats). Writes
// through it pass no store mark, so the whole of it counts as written.
inline std::span<std::uint8_t> writable_work_ram(Machine& machine) {
  note_stores(machine, marks_ewram, ewram_size >> store_mark_shift);
  return {machine.ewram, ewram_size};
}

}  // namespace quillmere
