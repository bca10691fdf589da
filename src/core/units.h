// Entry points of the units that the bus and the I/O dispatcher call into (Parts 3.4, 3.6, 3.8).
// Where a unit is not built yet its file holds the minimal behaviour the bus needs, so the unit
// can later fill in its own file without touching the bus.
#pragma once

#include "core/machine.h"

namespace quillmere {

// Part 3.4: interrupts, timers and DMA (scheduler.cpp).
void raise_irq(Machine& m, int n);
void timer_control_write(Machine& m, int timer, u32 value);
void dma_control_write(Machine& m, int channel, u32 value);

// Picture unit (picture.cpp): draws visible line y (0-159) as it enters horizontal blank.
void draw_line(Machine& m, u32 y);

// Part 3.6: sound unit (sound.cpp).
void sound_reset(Machine& m);
void sound_write(Machine& m, u32 off, u32 value);
void fifo_write(Machine& m, int fifo, u8 value);
u32 sound_active_bits(const Machine& m);

// Part 3.8: cartridge save (save.cpp).
u32 eeprom_read_bit(Machine& m);
void eeprom_write_bit(Machine& m, u32 bit);
void load_battery(Machine& m);

}  // namespace quillmere
