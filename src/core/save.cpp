// Part 3.8: cartridge save. Until the EEPROM protocol is built, the chip reads as ready (1) and
// ignores command bits; the battery file is not read.
#include "core/units.h"

namespace quillmere {

u32 eeprom_read_bit(Machine&) { return 1; }
void eeprom_write_bit(Machine&, u32) {}
void load_battery(Machine&) {}
void battery_autosave_tick(Machine&) {}  // stand-in until the unit is built
void eeprom_dma_begin(Machine&) {}  // stand-in until the unit is built
void eeprom_dma_end(Machine&, u32) {}  // stand-in until the unit is built
bool is_eeprom_address(const Machine&, u32) { return false; }  // stand-in until the unit is built

}  // namespace quillmere
