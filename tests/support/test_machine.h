// A machine running a cartridge that only loops, for tests that save and load its state.
#pragma once

#include "core/machine.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace quillmere::test {

inline std::unique_ptr<Machine> idle_machine(const std::filesystem::path& battery = {}) {
  std::vector<u8> rom(0x1000, 0);
  const u8 loop[4] = {0xFE, 0xFF, 0xFF, 0xEA};  // b .
  std::memcpy(rom.data(), loop, sizeof loop);
  std::memcpy(rom.data() + 0x100, "EEPROM_V124", 11);
  auto machine = Machine::create(std::move(rom), battery);
  machine->run_frame();
  return machine;
}

}  // namespace quillmere::test
