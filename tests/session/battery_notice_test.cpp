// The player hears once that the save cannot be written, why, and that it is kept; and once that it
// works again.
#include "session/battery_notice.h"

#include "core/machine.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <vector>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

TEST(BatteryWriteWatch, OneNoticeWhenWritingFailsAndOneWhenItWorksAgain) {
  const fs::path folder = fs::temp_directory_path() / ("quillmere-battery-notice-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  auto machine = Machine::create(std::vector<u8>(0x1000, 0), folder / "saves" / "game.sav");
  BatteryWriteWatch watch;
  EXPECT_FALSE(watch.observe(1, *machine));

  machine->save_dirty = true;
  for (int frame = 0; frame < 3; ++frame) machine->flush_save();  // the folder is missing
  const auto failed = watch.observe(1, *machine);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->error);
  EXPECT_EQ(failed->title, "The game's save could not be written");
  EXPECT_EQ(failed->detail, "No such file or directory: " + (folder / "saves" / "game.sav").string() +
                                ". Your progress is kept in memory, and writing is tried again until it works.");
  machine->flush_save();
  EXPECT_FALSE(watch.observe(1, *machine)) << "one notice for the whole streak";

  fs::create_directories(folder / "saves");
  machine->flush_save();
  const auto recovered = watch.observe(1, *machine);
  ASSERT_TRUE(recovered);
  EXPECT_FALSE(recovered->error);
  EXPECT_EQ(recovered->title, "The game's save is written again");
  EXPECT_FALSE(watch.observe(1, *machine));
  fs::remove_all(folder);
}

// A restarted game whose machine lands at the old one's address is still a new game: its own failure
// is told, although the game before it was failing too.
TEST(BatteryWriteWatch, ANewGameOnTheSameMachineRecordIsToldAgain) {
  const fs::path folder = fs::temp_directory_path() / ("quillmere-battery-notice-new-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  auto machine = Machine::create(std::vector<u8>(0x1000, 0), folder / "saves" / "game.sav");
  BatteryWriteWatch watch;
  machine->save_dirty = true;
  machine->flush_save();  // the folder is missing
  ASSERT_TRUE(watch.observe(1, *machine));
  EXPECT_FALSE(watch.observe(1, *machine));

  // The next game, on the very same record: its first failed write.
  machine->reset();
  machine->save_dirty = true;
  machine->flush_save();
  const auto failed = watch.observe(2, *machine);
  ASSERT_TRUE(failed) << "the new game's failure is its own";
  EXPECT_TRUE(failed->error);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace quillmere
