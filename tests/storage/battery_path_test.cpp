// The battery file's place in the data folder and the copy of a save found beside the ROM.
#include "storage/battery_path.h"

#include "base/file_io.h"
#include "core/machine.h"
#include "rom/rom_check.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include "support/battery_files.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

using test::eeprom_rom;
using test::file_bytes;
using test::write_bytes;

TEST(BatteryPath, MigratesTheSaveBesideTheRomByCopying) {
  const fs::path dir = test::fresh_folder();
  const std::vector<u8> eeprom_rom = test::eeprom_rom();
  const std::string sha1 = "0123456789abcdef0123456789abcdef01234567";
  const fs::path rom = dir / "game.gba";
  const fs::path old_save = dir / "game.sav";
  const fs::path data = dir / "data";
  write_bytes(old_save, std::vector<u8>(512, 0x11));

  const fs::path path = battery_save_path(data, rom, sha1);
  EXPECT_EQ(path, data / "saves" / (sha1 + ".sav"));
  EXPECT_EQ(file_bytes(path), std::vector<u8>(512, 0x11));
  EXPECT_TRUE(fs::exists(old_save)) << "copied, not moved";

  // The first session starts with the migrated save, as a 4-kbit chip.
  auto m = Machine::create(eeprom_rom, path);
  EXPECT_EQ(m->eeprom_size, 512u);
  EXPECT_EQ(m->save_mem[0], 0x11);

  // Once a save exists it is never replaced by the one beside the ROM.
  write_bytes(path, std::vector<u8>(512, 0x22));
  write_bytes(old_save, std::vector<u8>(512, 0x33));
  RomVerdict verdict;
  verdict.path = rom;
  verdict.image.sha1 = sha1;
  EXPECT_EQ(battery_save_path(data, verdict), path);
  EXPECT_EQ(file_bytes(path), std::vector<u8>(512, 0x22));

  // Without an old save the folder is still made ready.
  const fs::path other = battery_save_path(dir / "fresh", dir / "other.gba", sha1);
  EXPECT_TRUE(fs::is_directory(dir / "fresh" / "saves"));
  EXPECT_FALSE(fs::exists(other));
}

}  // namespace
}  // namespace quillmere
