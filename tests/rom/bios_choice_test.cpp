// Choosing the BIOS dump: which path wins, and which files are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "base/sha1.h"
#include "rom/bios_choice.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Used for a wrong size as well as a wrong fingerprint; a file that cannot be read gets a message
// of its own.
constexpr const char* refused = "The BIOS file is not the retail GBA BIOS; using the built-in BIOS.";

// A stand-in for the retail dump: any 16384 bytes, with their own SHA-1 as the expected one.
std::vector<std::uint8_t> good_dump() {
  std::vector<std::uint8_t> bytes(retail_bios_size);
  // The cast keeps the low byte, so the values start 7, 38, 69 and the dump differs from
  // zeros.bin.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return bytes;
}

class BiosChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("quillmere_bios_choice_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    auto good = good_dump();
    write("good.bin", good);
    write("zeros.bin", std::vector<std::uint8_t>(retail_bios_size, 0));
    // Makes the dump one byte too long for long.bin. The expected fingerprint is therefore taken
    // from a new good_dump, not from this changed copy.
    good.push_back(0);
    write("long.bin", good);
    expected_ = sha1_hex(good_dump());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // An empty name must give an empty path. Joining it to dir_ would name the folder itself, and
  // the option would no longer count as missing.
  fs::path path(const char* name) const { return name[0] ? dir_ / name : fs::path(); }
  std::string setting(const char* name) const { return name[0] ? (dir_ / name).string() : std::string(); }

  fs::path dir_;
  std::string expected_;
};

struct ChoiceCase {
  const char* name;
  const char* option;   // file named by --bios ("" for none)
  const char* setting;  // file named by bios.path ("" for none)
  bool ok;
  const char* message;  // "" when nothing was refused
};

// Joins the files made by the fixture with the table row that GetParam returns.
class Choice : public BiosChoiceTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, PicksAndVerifiesTheFile) {
  const ChoiceCase& c = GetParam();
  const BiosChoice choice = choose_bios(path(c.option), setting(c.setting), expected_);
  // With nothing named, ok is false and the message is empty, so a caller can tell that from a
  // refused file only by the message.
  EXPECT_EQ(choice.ok, c.ok);
  EXPECT_EQ(choice.message, c.message);
  // A refused file must leave no bytes behind, even zeros.bin, which has the right size.
  EXPECT_EQ(choice.bytes.size(), c.ok ? retail_bios_size : 0u);
  if (c.ok) {
    EXPECT_EQ(choice.bytes, good_dump());
  }
}

// The last row shows that a bad option is not rescued by a good setting: once --bios names a file,
// bios.path is not tried. The names become part of the test names, where GoogleTest allows no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Bios, Choice,
    ::testing::Values(ChoiceCase{"NothingNamed", "", "", false, ""}, ChoiceCase{"OptionGood", "good.bin", "", true, ""},
                      ChoiceCase{"SettingGood", "", "good.bin", true, ""},
                      ChoiceCase{"ZerosRefused", "zeros.bin", "", false, refused},
                      ChoiceCase{"OneByteTooManyRefused", "long.bin", "", false, refused},
                      ChoiceCase{"MissingFileRefused", "", "absent.bin", false,
                                 "The BIOS file could not be read (it does not exist); using the built-in BIOS."},
                      ChoiceCase{
                          "FolderRefused", ".", "", false,
                          "The BIOS file could not be read (it is a folder, not a file); using the built-in BIOS."},
                      ChoiceCase{"OptionWinsOverSetting", "good.bin", "zeros.bin", true, ""},
                      ChoiceCase{"OptionWinsEvenWhenBad", "zeros.bin", "good.bin", false, refused}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(VerifyBios, ChecksSizeAndFingerprint) {
  const auto good = good_dump();
  const std::string expected = sha1_hex(good);
  EXPECT_TRUE(verify_bios(good, expected));
  // The shortened dump comes with its own matching fingerprint, so only the size check can refuse
  // it.
  EXPECT_FALSE(
      verify_bios(std::span(good).first(retail_bios_size - 1), sha1_hex(std::span(good).first(retail_bios_size - 1))));
  EXPECT_FALSE(verify_bios(good, std::string(40, '0')));
  // Without an expected value the build's retail fingerprint decides.
  EXPECT_FALSE(verify_bios(good));
  // A SHA-1 is 20 bytes, or 40 hex digits, so a built-in value of another length could never match
  // a dump.
  EXPECT_EQ(std::string_view(build::retail_bios_sha1).size(), 40u);
}

}  // namespace
}  // namespace quillmere
