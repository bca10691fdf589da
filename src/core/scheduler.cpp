// Part 3.4: interrupts, timers and DMA. This issue provides what the I/O dispatcher needs: the
// interrupt request, the timer control latch and the DMA control store. Time advance, DMA transfers
// and run_frame arrive with Part 3.4.
#include "core/bus.h"
#include "core/io.h"
#include "core/units.h"

namespace quillmere {

void raise_irq(Machine& m, int n) { io_set16(m, reg::if_, io_get16(m, reg::if_) | (1u << n)); }

void timer_control_write(Machine& m, int i, u32 value) {
  Timer& t = m.timer[i];
  u16 old = t.control;
  t.control = static_cast<u16>(value & 0xC7);
  // A timer starts from its reload only on the enable edge; rewriting an enabled timer keeps it running.
  if (!(old & 0x80) && (t.control & 0x80)) {
    t.counter = t.reload;
    t.prescale_remainder = 0;
  }
}

void dma_control_write(Machine& m, int ch, u32 value) {
  // Part 3.4 latches the addresses and runs immediate transfers here.
  m.dma[ch].control = static_cast<u16>(value);
}

// Stand-in until the DMA channels run: a refill copies the four words of each enabled FIFO-timed
// channel aimed at the FIFO, so that sound streams play before the full DMA arrives.
void fifo_request(Machine& m, int fifo) {
  const u32 address = 0x040000A0u + 4u * static_cast<u32>(fifo);
  for (int ch = 1; ch <= 2; ++ch) {
    DmaChannel& d = m.dma[ch];
    if (!(d.control & 0x8000) || ((d.control >> 12) & 3) != 3 || d.dst != address) continue;
    const u32 src_step = (d.control >> 7) & 3;
    for (int i = 0; i < 4; ++i) {
      write32(m, address, read32(m, d.src));
      if (src_step == 0) d.src += 4;
      if (src_step == 1) d.src -= 4;
    }
  }
}

}  // namespace quillmere
