// Files the program opens on its own, replaced by something that is not a file: a named pipe (which
// blocks an ordinary open until a writer comes), a link to /dev/zero (which never ends) and a folder.
// Every reader must give up at once, say why where the player can see it, and carry on.
#include "base/file_io.h"
#include "bounded_run.h"
#include "core/machine.h"
#include "rom/bios_choice.h"
#include "rom/rom_check.h"
#include "storage/config.h"
#include "storage/state_slots.h"
#include "support/temp_folder.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

enum class Hostile { pipe, endless_device, folder };

const char* name_of(Hostile kind) {
  switch (kind) {
    case Hostile::pipe: return "named pipe";
    case Hostile::endless_device: return "link to /dev/zero";
    case Hostile::folder: return "folder";
  }
  return "";
}

void make_hostile(const fs::path& path, Hostile kind) {
  fs::create_directories(path.parent_path());
  switch (kind) {
    case Hostile::pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Hostile::endless_device: fs::create_symlink("/dev/zero", path); break;
    case Hostile::folder: fs::create_directories(path); break;
  }
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Reader {
  const char* name;
  const char* file;  // relative to the test folder
  // Reads the hostile file through the program's code; true when it behaved.
  std::function<bool(const fs::path& folder, Hostile kind)> check;
};

const std::string sha = "0123456789abcdef0123456789abcdef01234567";

const Reader readers[] = {
    {"settings", "settings.ini",
     [](const fs::path& folder, Hostile) {
       Config config(DataFolder{folder, false, {}});
       // Defaults apply, and the next change still reaches the disk.
       return config.values().empty() && config.set("audio.volume", "50");
     }},
    {"battery", "saves/game.sav",
     [](const fs::path& folder, Hostile) {
       auto machine = test::idle_machine(folder / "saves/game.sav");
       return std::all_of(std::begin(machine->save_mem), std::end(machine->save_mem), [](u8 b) { return b == 0xFF; });
     }},
    {"state slot", "states/slot-1.qmst",
     [](const fs::path& folder, Hostile kind) {
       StateSlots slots(folder / "states", sha, folder / "saves/game.sav");
       const SlotInfo& info = slots.slot_info(1);
       // The slot is not shown as empty: it holds something that cannot be read, and says what.
       if (!info.exists || !contains(info.error, kind == Hostile::folder ? "folder" : "not a regular file"))
         return false;
       auto machine = test::idle_machine();
       std::string message;
       return !slots.load_slot(1, *machine, &message) && message == info.error;
     }},
    {"BIOS", "bios.bin",
     [](const fs::path& folder, Hostile) { return !choose_bios(folder / "bios.bin", "", "0000").ok; }},
    {"ROM", "game.gba",
     [](const fs::path& folder, Hostile) {
       return check_rom(folder / "game.gba", "").message == "That file is not a Game Boy Advance ROM.";
     }},
};

TEST(HostileFiles, EveryReaderRefusesWhatIsNotARegularFile) {
  for (const Reader& reader : readers) {
    for (Hostile kind : {Hostile::pipe, Hostile::endless_device, Hostile::folder}) {
      const fs::path folder = test::fresh_folder() / reader.name / name_of(kind);
      make_hostile(folder / reader.file, kind);
      const int result = test::run_bounded([&] { return reader.check(folder, kind); });
      EXPECT_EQ(result, 0) << reader.name << ", " << name_of(kind)
                           << (result > 1 ? ": the reader hung or ran out of memory" : ": wrong behaviour");
    }
  }
}

TEST(HostileFiles, ReadRegularFileSaysWhyAndKeepsToItsLimit) {
  const fs::path folder = test::fresh_folder();
  test::write_text(folder / "ten.bin", "0123456789");
  ::mkfifo((folder / "pipe").c_str(), 0600);
  fs::create_symlink(folder / "ten.bin", folder / "link");
  fs::create_symlink(folder / "absent", folder / "dangling");
  const struct {
    fs::path path;
    std::uint64_t limit;
    WhenLarger when_larger;
    ReadProblem problem;
    std::string bytes_or_reason;
  } cases[] = {
      {folder / "ten.bin", 10, WhenLarger::refuse, ReadProblem::none, "0123456789"},
      {folder / "link", 10, WhenLarger::refuse, ReadProblem::none, "0123456789"},
      {folder / "ten.bin", 9, WhenLarger::refuse, ReadProblem::too_large, "it is larger than 9 bytes"},
      {folder / "ten.bin", 4, WhenLarger::read_start, ReadProblem::none, "0123"},
      {folder / "pipe", 10, WhenLarger::read_start, ReadProblem::not_a_file, "it is a named pipe, not a regular file"},
      {"/dev/zero", 10, WhenLarger::read_start, ReadProblem::not_a_file, "it is a device, not a regular file"},
      {folder, 10, WhenLarger::refuse, ReadProblem::not_a_file, "it is a folder, not a file"},
      {folder / "absent", 10, WhenLarger::refuse, ReadProblem::missing, "it does not exist"},
      {folder / "dangling", 10, WhenLarger::refuse, ReadProblem::missing, "it does not exist"},
  };
  for (const auto& c : cases) {
    const FileRead read = read_regular_file(c.path, c.limit, c.when_larger);
    EXPECT_EQ(read.problem, c.problem) << c.path << " " << c.limit;
    EXPECT_EQ(read.ok() ? std::string(read.bytes.begin(), read.bytes.end()) : read.reason, c.bytes_or_reason)
        << c.path << " " << c.limit;
  }
  if (::geteuid() != 0) {  // root reads anything
    fs::permissions(folder / "ten.bin", fs::perms::none);
    const FileRead read = read_regular_file(folder / "ten.bin", 10);
    EXPECT_EQ(read.problem, ReadProblem::unreadable);
    EXPECT_EQ(read.reason, "Permission denied");
  }
}

TEST(HostileFiles, OversizedSettingsFileIsNotRead) {
  const fs::path folder = test::fresh_folder();
  test::write_text(folder / "settings.ini", "audio.volume = 5\n" + std::string(settings_file_limit, '#'));
  Config config(DataFolder{folder, false, {}});
  EXPECT_TRUE(config.values().empty());
  // The next change writes a fresh file; the old one is kept beside it, not lost.
  ASSERT_TRUE(config.set("audio.volume", "60"));
  EXPECT_EQ(fs::file_size(folder / "settings.ini.unread"), settings_file_limit + 17);
  EXPECT_EQ(Config(DataFolder{folder, false, {}}).get("audio.volume", ""), "60");
}

}  // namespace
}  // namespace quillmere
