// The picture unit's line timing: 1232 cycles a line with horizontal blank from cycle 960, 228 lines a
// frame with vertical blank from line 160. It draws lines, raises the display interrupts, starts the
// blanking DMAs and marks the end of a frame.
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/memory/io.h"
#include "core/units.h"

namespace quillmere {

namespace {

constexpr u32 hblank_start = 960;
constexpr u32 line_cycles = 1232;
constexpr u32 vblank_line = 160;
constexpr u32 lines_per_frame = 228;

void enter_hblank(Machine& m) {
  m.in_hblank = true;
  if (m.vcount < vblank_line) {
    draw_line(m, m.vcount);
    dma_trigger(m, dma_hblank);
  }
  if (io_get16(m, reg::dispstat) & 0x10) raise_irq(m, irq_hblank);
}

void next_line(Machine& m) {
  m.line_cycle -= line_cycles;
  m.in_hblank = false;
  m.vcount = m.vcount + 1 >= lines_per_frame ? 0 : m.vcount + 1;
  const u16 dispstat = io_get16(m, reg::dispstat);
  if (m.vcount == vblank_line) {
    m.frame_ready = true;
    if (dispstat & 0x08) raise_irq(m, irq_vblank);
    dma_trigger(m, dma_vblank);
    // The affine backgrounds restart each frame from their reference registers.
    reload_affine(m, 2);
    reload_affine(m, 3);
  }
  if ((dispstat & 0x20) && m.vcount == static_cast<u32>(dispstat >> 8)) raise_irq(m, irq_vcount);
}

}  // namespace

void picture_advance(Machine& m, u32 cycles) {
  m.line_cycle += cycles;
  for (;;) {
    if (!m.in_hblank && m.line_cycle >= hblank_start) {
      enter_hblank(m);
    } else if (m.line_cycle >= line_cycles) {
      next_line(m);
    } else {
      return;
    }
  }
}

u32 cycles_to_line_event(const Machine& m) {
  const u32 target = m.in_hblank ? line_cycles : hblank_start;
  return m.line_cycle < target ? target - m.line_cycle : 0;
}

}  // namespace quillmere
