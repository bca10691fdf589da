// Part 3.4: interrupts, timers and DMA. This issue provides what the I/O dispatcher needs: the
// interrupt request, the timer control latch and the DMA control store. Time advance, DMA transfers
// and run_frame arrive with Part 3.4.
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

// Stand-in until the DMA channels run: the sound unit may already ask for a refill.
void fifo_request(Machine&, int) {}

}  // namespace quillmere
