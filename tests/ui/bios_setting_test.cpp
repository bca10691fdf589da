// The flow behind the BIOS file dialog: the path the dialog hands back is checked before it is kept.
#include "ui/bios_setting.h"

#include "base/sha1.h"
#include "storage/config.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace quillmere {
namespace {

using test::fresh_folder;

// Files of different kinds are handed to the BIOS check, and the tests compare the result, the
// notice and the settings left on disk. No real dump is needed: a patterned image of 16384 bytes
// plays the BIOS, and its own SHA-1 is passed in as the expected fingerprint. Opening a second
// Config on the same folder shows what was really written, not what the first object holds in
// memory. The last test goes through BiosSetting, where a posted choice waits until it is taken.
std::vector<std::uint8_t> fake_bios() {
  std::vector<std::uint8_t> bytes(16384);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(BiosSetting, TheRetailDumpIsStored) {
  const auto folder = fresh_folder();
  const auto bios = fake_bios();
  const std::string sha = sha1_hex(bios);
  write_bytes(folder / "gba_bios.bin", bios);
  Config config(DataFolder{folder});
  const BiosApplyResult result = apply_bios_file(config, folder / "gba_bios.bin", sha);
  EXPECT_TRUE(result.stored);
  EXPECT_EQ(result.notice, "BIOS set. It is used the next time the game starts.");
  EXPECT_EQ(Config(DataFolder{folder}).get_path("bios.path"), (folder / "gba_bios.bin").string());
  EXPECT_EQ(check_bios_path((folder / "gba_bios.bin").string(), sha).state, BiosState::verified);
}

TEST(BiosSetting, OtherFilesLeaveTheChoiceAloneAndSayWhy) {
  const auto folder = fresh_folder();
  auto bios = fake_bios();
  const std::string sha = sha1_hex(bios);
  auto longer = bios;
  // One extra byte after the right contents makes the size wrong; the zeros below have the right
  // size but another fingerprint.
  longer.push_back(0);
  write_bytes(folder / "longer.bin", longer);
  write_bytes(folder / "zeros.bin", std::vector<std::uint8_t>(16384, 0));
  Config config(DataFolder{folder});
  // An earlier choice has to be stored first, or a refused file that cleared the setting would go
  // unnoticed.
  config.set_path("bios.path", "/earlier/choice.bin");
  const std::string settings_before = test::read_text(folder / "settings.ini");

  struct Case {
    const char* file;
    const char* notice;
  };
  for (const Case& c :
       {Case{"longer.bin", "That file is not the retail GBA BIOS, so the BIOS setting was not changed."},
        Case{"zeros.bin", "That file is not the retail GBA BIOS, so the BIOS setting was not changed."},
        Case{"missing.bin", "Could not read that BIOS file."}, Case{"", "Could not read that BIOS file."}}) {
    // The empty name stands for the folder itself: a path that exists but cannot be read as a
    // file.
    const BiosApplyResult result = apply_bios_file(config, c.file[0] ? folder / c.file : folder, sha);
    EXPECT_FALSE(result.stored) << c.file;
    EXPECT_EQ(result.notice, c.notice) << c.file;
  }
  EXPECT_EQ(test::read_text(folder / "settings.ini"), settings_before);
  EXPECT_EQ(check_bios_path((folder / "zeros.bin").string(), sha).text,
            "The BIOS file is not the retail GBA BIOS; using the built-in BIOS.");
  EXPECT_EQ(check_bios_path((folder / "missing.bin").string(), sha).text,
            "The BIOS file could not be read; using the built-in BIOS.");
  EXPECT_EQ(check_bios_path("", sha).text, "Built-in BIOS. No file is needed.");
}

TEST(BiosSetting, ADialogAnswerIsTakenOnceOnTheMainThread) {
  const auto folder = fresh_folder();
  Config config(DataFolder{folder});
  BiosSetting setting;
  EXPECT_FALSE(setting.take_choice(config));
  setting.post_choice(folder / "missing.bin");
  const auto taken = setting.take_choice(config);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->notice, "Could not read that BIOS file.");
  // Taking a choice also removes it, so the same answer is not applied again on the next call.
  EXPECT_FALSE(setting.take_choice(config));
  EXPECT_EQ(setting.status(config).state, BiosState::built_in);
}

}  // namespace
}  // namespace quillmere
