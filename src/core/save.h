// The cartridge save: the serial EEPROM driven bit by bit through its ROM window, the SRAM that
// save_mem also answers, and the battery file that mirrors save_mem in the user's data folder.
// The bus and the DMA reach the EEPROM through units.h; these are the callers' entry points.
#pragma once

#include <filesystem>

#include "core/machine.h"

namespace quillmere {

// EEPROM command protocol: a DMA aimed at the window starts a new command, and the command it
// carried is run with the DMA's unit count once it ends.
void eeprom_reset_bits(Machine& m);
void eeprom_command(Machine& m, u32 units);

// Bytes of save_mem the battery file holds: the EEPROM size with an EEPROM, else all of save_mem.
u32 battery_size(const Machine& m);

}  // namespace quillmere
