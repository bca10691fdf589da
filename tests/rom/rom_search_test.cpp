/*
 * Checks where find_rom looks for a ROM and which file names it accepts. The fixture builds a
 * scratch tree with a program folder, a working folder and two rom folders, and the tests put tiny
 * files into it. The program folder is passed as an argument, while the working folder is process
 * state that WorkingFolder sets first.
 */
#include "rom/rom_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rom_fixtures.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& file) { std::ofstream(file) << "rom"; }

// root/app is the program's folder, root/work the working folder.
class FindRom : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& folder : {app(), work(), work() / "rom", root() / "rom"}) fs::create_directories(folder);
  }

  fs::path root() const { return scratch_.path(); }
  fs::path app() const { return root() / "app"; }
  fs::path work() const { return root() / "work"; }

  test::ScratchFolder scratch_;
};

TEST_F(FindRom, SearchesTheFoldersInOrder) {
  const fs::path folders[] = {app(), work(), work() / "rom", app() / ".." / "rom", app() / ".."};
  for (const auto& folder : folders) touch(folder / "game.gba");

  test::WorkingFolder inside(work());
  for (const auto& folder : folders) {
    const RomSearchResult found = find_rom(app());
    EXPECT_EQ(found.error, "");
    ASSERT_FALSE(found.path.empty()) << "expected one in " << folder;
    EXPECT_TRUE(fs::equivalent(found.path, folder / "game.gba")) << found.path << " instead of " << folder;
    // Removing the winner makes the next folder in the list the expected one, so five rounds prove
    // the whole order and leave nothing for the last search.
    fs::remove(folder / "game.gba");
  }
  EXPECT_TRUE(find_rom(app()).path.empty());
}

TEST_F(FindRom, OnlyExactlyLowerOrUpperCaseGbaMatches) {
  test::WorkingFolder inside(work());
  for (const char* name : {"game.Gba", "game.gBA", "game.gba.zip", "gba", "notes.txt"}) touch(work() / "rom" / name);
  // A folder with a matching name must not be taken for a ROM.
  fs::create_directories(work() / "rom" / "folder.gba");
  EXPECT_TRUE(find_rom(app()).path.empty());

  touch(work() / "rom" / "LANTERN.GBA");
  const RomSearchResult found = find_rom(app());
  EXPECT_EQ(found.path.filename(), "LANTERN.GBA");
}

TEST_F(FindRom, MissingFoldersAreSkipped) {
  test::WorkingFolder inside(work());
  // With work/rom gone, the second search has to get past a missing folder before it reaches
  // app/../rom.
  fs::remove_all(work() / "rom");
  touch(root() / "rom" / "dump.gba");
  const RomSearchResult found = find_rom(root() / "missing" / "app");
  EXPECT_TRUE(found.path.empty());  // missing/../rom does not exist

  const RomSearchResult from_app = find_rom(app());
  EXPECT_TRUE(fs::equivalent(from_app.path, root() / "rom" / "dump.gba"));
}

}  // namespace
}  // namespace quillmere
