// Small files for battery tests: a ROM that names the EEPROM save type, and whole-file reads and
// writes of bytes.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/file_io.h"
#include "core/units.h"

namespace quillmere::test {

inline std::vector<u8> eeprom_rom() {
  std::vector<u8> rom(0x1000, 0);
  std::memcpy(rom.data() + 0x100, "EEPROM_V126", 11);
  return rom;
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<u8> file_bytes(const std::filesystem::path& path) {
  return read_file(path).value_or(std::vector<u8>{});
}

}  // namespace quillmere::test
