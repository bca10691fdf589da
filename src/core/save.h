// The cartridge save: the serial EEPROM driven bit by bit through its ROM window, the SRAM that
// save_mem also answers, and the battery file that mirrors save_mem in the user's data folder.
// The bus and the DMA reach the EEPROM through units.h; these are the callers' entry points.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/machine.h"

namespace quillmere {

struct RomVerdict;

// EEPROM command protocol: a DMA aimed at the window starts a new command, and the command it
// carried is run with the DMA's unit count once it ends.
void eeprom_reset_bits(Machine& m);
void eeprom_command(Machine& m, u32 units);

// Bytes of save_mem the battery file holds: the EEPROM size with an EEPROM, else all of save_mem.
u32 battery_size(const Machine& m);

// data_dir/"saves"/<sha1>.sav. Creates "saves" when missing; when no file is there yet but one
// lies beside the ROM with the extension ".sav", copies it over (the old file stays, and an
// existing save is never overwritten).
std::filesystem::path battery_save_path(const std::filesystem::path& data_dir, const std::filesystem::path& rom_path,
                                        std::string_view sha1);
std::filesystem::path battery_save_path(const std::filesystem::path& data_dir, const RomVerdict& verdict);

}  // namespace quillmere
