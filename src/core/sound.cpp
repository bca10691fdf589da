// Part 3.6: the sound unit. Until it is built, its registers only store their values (done by the
// I/O dispatcher) and the FIFOs swallow their bytes.
#include "core/units.h"

namespace quillmere {

void sound_reset(Machine&) {}
void sound_write(Machine&, u32, u32) {}
void fifo_write(Machine&, int, u8) {}
u32 sound_active_bits(const Machine&) { return 0; }
void sound_advance(Machine&, u32) {}  // stand-in until the unit is built
u32 cycles_to_next_sample(const Machine&) { return 512; }  // stand-in until the unit is built
void fifo_tick(Machine&, int) {}  // stand-in until the unit is built

}  // namespace quillmere
