// The stand-in game's save, made by playing: it begins like the supported game's save, so the
// battery-save import takes it as this game's.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/file_io.h"
#include "base/input_script.h"
#include "core/machine.h"
#include "storage/battery_transfer.h"
#include "support/read_file.h"
#include "support/temp_folder.h"

namespace quillmere {
namespace {

TEST(StandinSave, BeginsWithTheGamesSignatureAndPassesTheImportCheck) {
  const auto folder = test::fresh_folder();
  auto rom = test::read_bytes(QUILLMERE_CART_DIR "/standin.gba");
  ASSERT_EQ(rom.size(), 16u << 20);
  auto machine = Machine::create(std::move(rom), folder / "standin.sav");
  // Start a new game, pick up a coin, press Select to save.
  InputScript script(parse_input_script("30:8,32:0,40:10,100:0,110:4,112:0"));
  for (int frame = 0; frame < 200; ++frame) {
    machine->set_keys(script.mask_for_frame(frame));
    machine->run_frame();
  }
  machine->flush_save();
  const auto save = read_file(folder / "standin.sav");
  ASSERT_TRUE(save.has_value()) << "the game did not save";
  ASSERT_EQ(save->size(), battery_image_size);
  const u8 signature[8] = {0, 0, 'N', 'R', 'H', 'C', 'M', 'E'};
  EXPECT_TRUE(std::equal(signature, signature + 8, save->begin()));

  const ImportResult imported = convert_battery_save(*save, "standin.sav");
  EXPECT_TRUE(imported.ok) << imported.error;
  EXPECT_EQ(imported.description, "raw 8 KiB EEPROM");
  EXPECT_EQ(imported.note, "") << "a save with progress is not blank";
}

}  // namespace
}  // namespace quillmere
