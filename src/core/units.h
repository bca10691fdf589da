// Entry points of the units that the bus, the I/O dispatcher and the frame loop call into. Where a
// unit is not built yet its file holds the minimal behaviour the others need, so the unit can later
// fill in its own file without touching its callers.
#pragma once

#include "core/machine.h"

namespace quillmere {

// Interrupts, timers and DMA (interrupts.cpp, timers.cpp, dma.cpp).
void raise_irq(Machine& m, int n);
void timer_control_write(Machine& m, int timer, u32 value);
void dma_control_write(Machine& m, int channel, u32 value);
// Runs every enabled channel whose start timing equals `timing` (1 VBlank, 2 HBlank).
void dma_trigger(Machine& m, int timing);
// FIFO A (0) or B (1) is running low: the sound DMA channels aimed at it refill it.
void fifo_request(Machine& m, int fifo);

// Line timing (line_timing.cpp).
void picture_advance(Machine& m, u32 cycles);
u32 cycles_to_line_event(const Machine& m);

// Picture unit (picture.cpp): draws visible line y (0-159) as it enters horizontal blank.
void draw_line(Machine& m, u32 y);

// Sound unit (sound.cpp).
void sound_reset(Machine& m);
void sound_write(Machine& m, u32 off, u32 value);
void fifo_write(Machine& m, int fifo, u8 value);
u32 sound_active_bits(const Machine& m);
void sound_advance(Machine& m, u32 cycles);
u32 cycles_to_next_sample(const Machine& m);
// Makes the samples still owed while the master enable is off; before a write to a sound register,
// at the end of a frame and before the output is taken.
void sound_settle(Machine& m);
// Cycles until the frame sequencer's next step (length, sweep, envelope).
u32 cycles_to_sequencer_step(const Machine& m);
void fifo_tick(Machine& m, int timer);

// Cartridge save (save.cpp).
u32 eeprom_read_bit(Machine& m);
void eeprom_write_bit(Machine& m, u32 bit);
void load_battery(Machine& m);
void battery_autosave_tick(Machine& m);
void eeprom_dma_begin(Machine& m);
void eeprom_dma_end(Machine& m, u32 units);
bool is_eeprom_address(const Machine& m, u32 addr);

}  // namespace quillmere
