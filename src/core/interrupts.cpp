// The interrupt controller's request register and the keypad interrupt.
#include "core/interrupts.h"

#include "core/memory/io.h"
#include "core/units.h"

namespace quillmere {

void raise_irq(Machine& m, int n) { io_set16(m, reg::if_, io_get16(m, reg::if_) | (1u << n)); }

void Machine::set_keys(u32 mask) {
  keys = mask & 0x3FF;
  const u16 keycnt = io_get16(*this, reg::keycnt);
  if (!(keycnt & 0x4000)) return;
  const u32 sel = keycnt & 0x3FF;
  const u32 hit = keys & sel;
  const bool all_of = keycnt & 0x8000;
  if (all_of ? hit == sel : hit != 0) raise_irq(*this, irq_keypad);
}

}  // namespace quillmere
