// The battery file: loading at reset, the chip size a file implies, a write due after 60 frames and
// made by the caller (never by the frame loop), failures that keep the data and retry, and a save
// written by the EEPROM protocol surviving into a new machine.
#include <gtest/gtest.h>

#include "support/battery_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/file_io.h"
#include "core/memory/bus.h"
#include "core/save.h"
#include "core/units.h"
#include "support/failing_writes.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

using test::eeprom_rom;
using test::file_bytes;
using test::write_bytes;

// Sends an EEPROM command the way a DMA does: one halfword per bit into the window.
void send_bits(Machine& m, const std::vector<u32>& bits) {
  eeprom_dma_begin(m);
  for (u32 b : bits) write16(m, 0x0D000000, b);
  eeprom_dma_end(m, static_cast<u32>(bits.size()));
}

// A 64-kbit write of `data` to block `block`.
void eeprom_write_block(Machine& m, u32 block, const u8 (&data)[8]) {
  std::vector<u32> bits{1, 0};
  for (u32 i = 14; i-- > 0;) bits.push_back((block >> i) & 1);
  for (u32 i = 0; i < 64; ++i) bits.push_back((data[i / 8] >> (7 - i % 8)) & 1);
  bits.push_back(0);
  send_bits(m, bits);
}

class Battery : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("quillmere-battery-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Battery, ResetLoadsTheFileAndItsSizeDecidesTheChip) {
  struct Case {
    bool eeprom;
    size_t file_size;  // 0: no file
    u32 eeprom_size;
  };
  for (Case c : {Case{true, 0, 8192}, Case{true, 512, 512}, Case{true, 8192, 8192}, Case{true, 513, 8192},
                 Case{false, 512, 8192}}) {
    const fs::path path = dir / "game.sav";
    fs::remove(path);
    std::vector<u8> content(c.file_size);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<u8>(i * 7);
    if (c.file_size) write_bytes(path, content);
    auto m = Machine::create(c.eeprom ? eeprom_rom() : std::vector<u8>(0x1000, 0), path);
    EXPECT_EQ(m->eeprom_size, c.eeprom_size) << c.file_size << " bytes";
    EXPECT_TRUE(std::equal(content.begin(), content.end(), m->save_mem));  // content may be empty, so no memcmp
    EXPECT_EQ(m->save_mem[c.file_size], 0xFF) << "beyond the file the save is blank";
    EXPECT_FALSE(m->save_dirty);
    EXPECT_EQ(read16(*m, 0x0D000000), c.eeprom ? 1u : 0u) << "an idle EEPROM reads ready";
  }
}

TEST_F(Battery, FlushWritesTheChipSizeOnlyWhenChanged) {
  struct Case {
    bool eeprom;
    u32 chip;  // eeprom_size the game chose
    size_t file_size;
  };
  for (Case c : {Case{true, 512, 512}, Case{true, 8192, 8192}, Case{false, 8192, 32768}}) {
    const fs::path path = dir / "flush.sav";
    fs::remove(path);
    auto m = Machine::create(c.eeprom ? eeprom_rom() : std::vector<u8>(0x1000, 0), path);
    m->flush_save();
    EXPECT_FALSE(fs::exists(path)) << "nothing changed, nothing written";
    m->eeprom_size = c.chip;
    write8(*m, 0x0E000000, 0x12);
    ASSERT_TRUE(m->save_dirty);
    m->flush_save();
    const std::vector<u8> bytes = file_bytes(path);
    ASSERT_EQ(bytes.size(), c.file_size);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_FALSE(m->save_dirty);
    EXPECT_EQ(remove_temp_files(dir), 0);
  }
  auto unnamed = Machine::create(eeprom_rom(), {});
  unnamed->save_dirty = true;
  unnamed->flush_save();  // no path: the save lives in memory only
  EXPECT_TRUE(unnamed->save_dirty);
}

// The frame loop only counts; whoever runs the frames writes when the write is due.
void end_frame(Machine& m) {
  battery_autosave_tick(m);
  if (m.battery_write_due()) m.flush_save();
}

TEST_F(Battery, ChangeIsDueAtTheSixtiethFrameEnd) {
  const fs::path path = dir / "auto.sav";
  auto m = Machine::create(eeprom_rom(), path);
  const u8 first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const u8 second[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  for (int frame = 0; frame < 10; ++frame) end_frame(*m);  // nothing to save yet
  eeprom_write_block(*m, 0, first);
  for (int frame = 1; frame < 60; ++frame) {
    if (frame == 30) eeprom_write_block(*m, 1, second);  // does not restart the count
    end_frame(*m);
    ASSERT_FALSE(fs::exists(path)) << "written early, at frame end " << frame;
  }
  battery_autosave_tick(*m);
  EXPECT_TRUE(m->battery_write_due());
  EXPECT_FALSE(fs::exists(path)) << "the frame loop never writes the file itself";
  m->flush_save();
  EXPECT_FALSE(m->battery_write_due());
  const std::vector<u8> bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), 8192u);
  EXPECT_EQ(std::memcmp(bytes.data(), first, 8), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 8, second, 8), 0);
  EXPECT_FALSE(m->save_dirty);
  EXPECT_EQ(m->dirty_frames, 0u);
}

TEST_F(Battery, RunFrameNeverWritesTheFile) {
  const fs::path path = dir / "frames.sav";
  auto m = Machine::create(eeprom_rom(), path);
  const u8 data[8] = {4, 3, 2, 1, 0, 0, 0, 0};
  eeprom_write_block(*m, 2, data);
  for (int frame = 0; frame < 90; ++frame) m->run_frame();
  EXPECT_TRUE(m->battery_write_due());
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(Battery, UnwritableFolderWarnsOnceKeepsTheDataAndRetriesEachFrame) {
  const fs::path folder = dir / "saves";
  const fs::path path = folder / "game.sav";
  auto m = Machine::create(eeprom_rom(), path);
  const u8 data[8] = {0xCA, 0xFE, 0, 0, 0, 0, 0, 1};
  eeprom_write_block(*m, 3, data);
  const std::string warning = "warning: could not write save file \"" + path.string() +
                              "\": No such file or directory (the save is kept in memory and written when possible)\n";

  for (int frame = 1; frame < 60; ++frame) end_frame(*m);
  ::testing::internal::CaptureStderr();
  end_frame(*m);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning);
  EXPECT_TRUE(m->save_dirty);
  EXPECT_TRUE(m->save_write_failing);
  EXPECT_EQ(m->save_write_error, "No such file or directory");

  ::testing::internal::CaptureStderr();
  for (int frame = 0; frame < 100; ++frame) end_frame(*m);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "one warning for the whole streak";
  EXPECT_TRUE(m->save_dirty) << "each frame tries again";

  fs::create_directories(folder);
  ::testing::internal::CaptureStderr();
  end_frame(*m);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "note: save file \"" + path.string() + "\" written again\n");
  EXPECT_FALSE(m->save_dirty);
  EXPECT_FALSE(m->save_write_failing);
  const std::vector<u8> bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), 8192u);
  EXPECT_EQ(std::memcmp(bytes.data() + 24, data, 8), 0);

  // A new streak warns again.
  fs::remove_all(folder);
  m->save_dirty = true;
  ::testing::internal::CaptureStderr();
  for (int frame = 0; frame < 61; ++frame) end_frame(*m);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning);
}

TEST_F(Battery, FailedWriteLeavesTheOldFileWhole) {
  const fs::path path = dir / "old.sav";
  write_bytes(path, std::vector<u8>(8192, 0x5A));
  auto m = Machine::create(eeprom_rom(), path);
  m->save_mem[0] = 0;
  m->save_dirty = true;
  ::testing::internal::CaptureStderr();
  {
    const test::FailingWrites full_disk(4096);  // room for the warning, not for the save
    m->flush_save();
  }
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(file_bytes(path), std::vector<u8>(8192, 0x5A));
  EXPECT_TRUE(m->save_dirty);
}

TEST_F(Battery, EepromSaveSurvivesIntoANewMachine) {
  const fs::path path = dir / "round.sav";
  const u8 data[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  {
    auto m = Machine::create(eeprom_rom(), path);
    eeprom_write_block(*m, 1000, data);
    m->flush_save();
  }
  auto m = Machine::create(eeprom_rom(), path);
  // Read block 1000 back through the chip: request, then 4 dummy bits and 64 data bits.
  std::vector<u32> request{1, 1};
  for (u32 i = 14; i-- > 0;) request.push_back((1000u >> i) & 1);
  request.push_back(0);
  send_bits(*m, request);
  u8 got[8] = {};
  for (u32 i = 0; i < 68; ++i) {
    const u32 bit = read16(*m, 0x0D000000) & 1;
    if (i >= 4) got[(i - 4) / 8] = static_cast<u8>(got[(i - 4) / 8] << 1 | bit);
  }
  EXPECT_EQ(std::memcmp(got, data, 8), 0);

  // A reset reloads the file: changes not yet written are gone.
  m->save_mem[8000] = 0;
  m->reset();
  EXPECT_EQ(std::memcmp(m->save_mem + 8000, data, 8), 0);
}

}  // namespace
}  // namespace quillmere
