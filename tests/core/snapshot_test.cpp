// Machine snapshots: the blob's layout, a restored machine replaying exactly what the original did,
// every refusal leaving the running machine untouched, the older build's FIFO records, and carrying
// a state across a change between the built-in and a real BIOS.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>

#include "core/memory/io.h"
#include "core/snapshot/snapshot.h"
#include "core/sound/sound.h"
#include "core_test_support.h"

namespace quillmere::test {
namespace {

namespace fs = std::filesystem;

// Sizes of the blob's 49 blocks in order: the format every stored state depends on.
constexpr std::array<u32, 49> block_sizes = {
    8,  4, 4,  1,  262144, 32768, 1024, 1024, 98304, 1024,  32768, 1,   64, 4,  24, 24, 24, 20, 20, 4, 1,  1, 4, 4, 64,
    64, 2, 64, 48, 4,      4,     1,    8,    8,     76800, 8,     112, 20, 32, 36, 88, 4,  4,  4,  4, 81, 4, 4, 4};

// Offset of block n (numbered from 1).
u32 block_offset(u32 n) { return std::accumulate(block_sizes.begin(), block_sizes.begin() + (n - 1), 0u); }

u64 le_value(const std::vector<u8>& blob, u32 at, u32 width) {
  u64 v = 0;
  for (u32 i = width; i-- > 0;) v = (v << 8) | blob.at(at + i);
  return v;
}

void put_le(std::vector<u8>& blob, u32 at, u64 value, u32 width) {
  for (u32 i = 0; i < width; ++i) blob.at(at + i) = static_cast<u8>(value >> (8 * i));
}

// Where two blobs first differ, for a readable failure instead of half a megabyte of bytes.
std::string first_difference(const std::vector<u8>& a, const std::vector<u8>& b) {
  if (a == b) return "identical";
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  const auto at = static_cast<u32>(ia - a.begin());
  u32 block = 1;
  while (block < 49 && block_offset(block + 1) <= at) ++block;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
         std::to_string(at) + " (block " + std::to_string(block) + ")";
}

std::vector<u8> load_cart_bytes(const std::string& name) { return read_bytes(cart_path(name)); }

std::unique_ptr<Machine> cart_after_frames(const std::string& name, int frames) {
  auto m = load_cart(name);
  if (!m) return nullptr;
  std::vector<s16> drained;
  for (int i = 0; i < frames; ++i) {
    m->run_frame();
    take_samples(*m, drained);
  }
  return m;
}

// Everything a load could touch, to show that a refused one touched nothing.
struct Observed {
  std::vector<u8> blob;
  u32 sample_start, sample_count;
  bool frame_ready, save_dirty;
  u32 dirty_frames;
  u32 next_pc, step_cycles;
  bool bios_installed;

  explicit Observed(const Machine& m)
      : blob(m.save_snapshot()),
        sample_start(m.sample_start),
        sample_count(m.sample_count),
        frame_ready(m.frame_ready),
        save_dirty(m.save_dirty),
        dirty_frames(m.dirty_frames),
        next_pc(m.cpu.next_pc),
        step_cycles(m.cpu.step_cycles),
        bios_installed(m.bios_installed) {}
  bool operator==(const Observed&) const = default;
};

TEST(SnapshotLayout, BlockSizesAddUpToTheBlob) {
  EXPECT_EQ(block_offset(50), snapshot_size);
  EXPECT_EQ(snapshot_size, 506740u);
}

struct FieldCase {
  const char* what;
  u32 block;
  u32 offset;  // within the block
  u32 width;
  u64 value;
  void (*set)(Machine&);
};

// Each field lands little-endian at its place, and loading the blob into another machine gives
// back a machine that saves the very same bytes.
TEST(SnapshotLayout, FieldsSitAtTheirPlacesAndReadBack) {
  static const FieldCase cases[] = {
      {"real BIOS flag", 4, 0, 1, 1, [](Machine& m) { m.bios_installed = true; }},
      {"EWRAM", 5, 0x3FFFF, 1, 0x5A, [](Machine& m) { m.ewram[0x3FFFF] = 0x5A; }},
      {"IWRAM", 6, 0x7FFC, 1, 0x66, [](Machine& m) { m.iwram[0x7FFC] = 0x66; }},
      {"I/O WAITCNT", 7, 0x204, 2, 0x4317, [](Machine& m) { set16(m.io + 0x204, 0x4317); }},
      {"palette", 8, 0x3FF, 1, 0x7C, [](Machine& m) { m.palette[0x3FF] = 0x7C; }},
      {"VRAM", 9, 0x17FFF, 1, 0x99, [](Machine& m) { m.vram[0x17FFF] = 0x99; }},
      {"OAM", 10, 0, 1, 0x42, [](Machine& m) { m.oam[0] = 0x42; }},
      {"save memory", 11, 0x7FFF, 1, 0x3C, [](Machine& m) { m.save_mem[0x7FFF] = 0x3C; }},
      {"save_dirty", 12, 0, 1, 1, [](Machine& m) { m.save_dirty = true; }},
      {"r5", 13, 20, 4, 0x55667788, [](Machine& m) { m.cpu.r[5] = 0x55667788; }},
      {"cpsr", 14, 0, 4, 0x6000003F, [](Machine& m) { m.cpu.cpsr = 0x6000003F; }},
      {"SP of Undefined", 15, 20, 4, 0x03007A00, [](Machine& m) { m.cpu.bank_sp[5] = 0x03007A00; }},
      {"LR of IRQ", 16, 8, 4, 0x08001234, [](Machine& m) { m.cpu.bank_lr[2] = 0x08001234; }},
      {"SPSR of Supervisor", 17, 12, 4, 0xF000001F, [](Machine& m) { m.cpu.spsr[3] = 0xF000001F; }},
      {"FIQ r8 copy", 18, 0, 4, 0x88888888, [](Machine& m) { m.cpu.fiq_r8_12[0] = 0x88888888; }},
      {"user r12 copy", 19, 16, 4, 0x12121212, [](Machine& m) { m.cpu.usr_r8_12[4] = 0x12121212; }},
      {"exec_pc", 20, 0, 4, 0x08000ABC, [](Machine& m) { m.cpu.exec_pc = 0x08000ABC; }},
      {"halted", 21, 0, 1, 1, [](Machine& m) { m.halted = true; }},
      {"interrupt wait", 22, 0, 1, 1, [](Machine& m) { m.cpu.intr_wait = true; }},
      {"BIOS latch", 23, 0, 4, 0xE3A02004, [](Machine& m) { m.bios_latch = 0xE3A02004; }},
      {"open bus", 24, 0, 4, 0xE3A0DEAD, [](Machine& m) { m.open_bus = 0xE3A0DEAD; }},
      {"wait_n of WS2", 25, 48, 4, 8, [](Machine& m) { m.wait_n[12] = 8; }},
      {"wait_s of SRAM", 26, 60, 4, 9, [](Machine& m) { m.wait_s[15] = 9; }},
      {"keys", 27, 0, 2, 0x2A5, [](Machine& m) { m.keys = 0x2A5; }},
      {"DMA 0 source", 28, 0, 4, 0x02001000, [](Machine& m) { m.dma[0].src = 0x02001000; }},
      {"DMA 3 destination", 28, 52, 4, 0x06000000, [](Machine& m) { m.dma[3].dst = 0x06000000; }},
      {"DMA 1 count", 28, 24, 4, 4, [](Machine& m) { m.dma[1].count = 4; }},
      {"timer 0 counter", 29, 0, 2, 0xFE12, [](Machine& m) { m.timer[0].counter = 0xFE12; }},
      {"timer 2 reload", 29, 26, 2, 0xABCD, [](Machine& m) { m.timer[2].reload = 0xABCD; }},
      {"DMA 2 control", 28, 44, 2, 0xB640, [](Machine& m) { m.dma[2].control = 0xB640; }},
      {"timer 1 control", 29, 16, 2, 0xC3, [](Machine& m) { m.timer[1].control = 0xC3; }},
      {"timer 3 prescale remainder", 29, 44, 4, 1000, [](Machine& m) { m.timer[3].prescale_remainder = 1000; }},
      {"line cycle", 30, 0, 4, 1000, [](Machine& m) { m.line_cycle = 1000; }},
      {"line number", 31, 0, 4, 161, [](Machine& m) { m.vcount = 161; }},
      {"horizontal blank", 32, 0, 1, 1, [](Machine& m) { m.in_hblank = true; }},
      {"BG2X", 33, 0, 4, 0x00012345, [](Machine& m) { m.affine_ref[0] = 0x12345; }},
      {"BG3Y", 34, 4, 4, 0xFFFFFF00, [](Machine& m) { m.affine_ref[3] = -256; }},
      {"last pixel", 35, 76798, 2, 0x7FFF, [](Machine& m) { m.frame_buffer[239 + 240 * 159] = 0x7FFF; }},
      {"frame count", 36, 0, 8, 0x123456789ull, [](Machine& m) { m.frame_count = 0x123456789ull; }},
      {"channel 1 sweep timer", 37, 48, 4, 5, [](Machine& m) { m.sound.square[0].sweep_timer = 5; }},
      {"channel 2 volume", 37, 80, 4, 11, [](Machine& m) { m.sound.square[1].volume = 11; }},
      {"channel 1 phase", 37, 12, 4, 0x7FFFF, [](Machine& m) { m.sound.square[0].phase = 0x7FFFF; }},
      {"channel 3 phase", 38, 8, 4, 0x3FFFFF, [](Machine& m) { m.sound.wave.phase = 0x3FFFFF; }},
      {"channel 3 length", 38, 12, 4, 200, [](Machine& m) { m.sound.wave.length = 200; }},
      {"wave RAM bank 1", 39, 31, 1, 0xE7, [](Machine& m) { m.sound.wave_ram[31] = 0xE7; }},
      {"noise shift register", 40, 4, 4, 0x1234, [](Machine& m) { m.sound.noise.lfsr = 0x1234; }},
      {"FIFO A byte 31", 41, 31, 1, 0x80, [](Machine& m) { m.sound.fifo[0].ring[31] = -128; }},
      {"FIFO A read position", 41, 32, 4, 30, [](Machine& m) { m.sound.fifo[0].read_pos = 30; }},
      {"noise length enable", 40, 24, 1, 1, [](Machine& m) { m.sound.noise.length_enable = 1; }},
      {"noise cycles", 40, 32, 4, 300, [](Machine& m) { m.sound.noise.cycles = 300; }},
      {"FIFO B count", 41, 80, 4, 17, [](Machine& m) { m.sound.fifo[1].count = 17; }},
      {"FIFO B current sample", 41, 84, 1, 0xFD, [](Machine& m) { m.sound.fifo[1].current = -3; }},
      {"sample cycles", 42, 0, 4, 511, [](Machine& m) { m.sound.sample_cycles = 511; }},
      {"sequencer cycles", 43, 0, 4, 32767, [](Machine& m) { m.sound.frame_sequencer_cycles = 32767; }},
      {"sequencer step", 44, 0, 4, 77777, [](Machine& m) { m.sound.frame_sequencer_step = 77777; }},
      {"EEPROM size", 45, 0, 4, 512, [](Machine& m) { m.eeprom_size = 512; }},
      {"last EEPROM bit", 46, 80, 1, 1, [](Machine& m) { m.eeprom_bits[80] = 1; }},
      {"EEPROM bit count", 47, 0, 4, 90, [](Machine& m) { m.eeprom_bit_count = 90; }},
      {"EEPROM read address", 48, 0, 4, 0x1FF8, [](Machine& m) { m.eeprom_read_addr = 0x1FF8; }},
      {"EEPROM read bit counter", 49, 0, 4, 41, [](Machine& m) { m.eeprom_read_bit = 41; }},
  };
  auto m = machine_with_code({0xEAFFFFFE});
  for (const FieldCase& c : cases) c.set(*m);
  const std::vector<u8> blob = m->save_snapshot();
  ASSERT_EQ(blob.size(), snapshot_size);
  EXPECT_EQ(std::string(blob.begin(), blob.begin() + 8), "KWRNGBAS");
  EXPECT_EQ(le_value(blob, 8, 4), 1u);
  EXPECT_EQ(le_value(blob, 12, 4), 0xCD56F5CBu);
  for (const FieldCase& c : cases) {
    EXPECT_EQ(le_value(blob, block_offset(c.block) + c.offset, c.width), c.value) << c.what;
  }

  auto other = machine_with_code({0xEAFFFFFE});
  other->bios_installed = true;  // same setting, so no conversion applies
  const SnapshotLoad loaded = other->load_snapshot(blob);
  ASSERT_TRUE(loaded.ok) << loaded.message;
  std::vector<u8> again = other->save_snapshot();
  // The one difference by design: a restored machine does not count its save memory as unwritten.
  EXPECT_FALSE(other->save_dirty);
  again[block_offset(12)] = 1;
  EXPECT_TRUE(again == blob) << first_difference(again, blob);
}

// FNV-1a over the picture, enough to tell frames apart.
u64 picture_hash(const Machine& m) {
  u64 h = 0xCBF29CE484222325ull;
  for (u16 px : m.frame_buffer) h = (h ^ px) * 0x100000001B3ull;
  return h;
}

struct Replay {
  std::vector<u64> pictures;
  std::vector<std::vector<s16>> samples;  // per frame
  std::vector<u8> end_state;
};

Replay run_recording(Machine& m, int frames) {
  Replay r;
  for (int i = 0; i < frames; ++i) {
    m.run_frame();
    r.pictures.push_back(picture_hash(m));
    r.samples.emplace_back();
    take_samples(m, r.samples.back());
  }
  r.end_state = m.save_snapshot();
  // save_dirty is the one field a load clears on purpose; the rest must match byte for byte.
  r.end_state.at(block_offset(12)) = 0;
  return r;
}

struct ReplayCase {
  const char* cart;
  int save_at;
  bool sounding;  // the cart plays sound by then, so the samples carry its state
};

class SnapshotReplay : public ::testing::TestWithParam<ReplayCase> {};

// Save at frame k, run N frames, restore (into the same machine, which has moved on, and into a
// new one) and run N frames again: pictures, every sample and the final state are identical.
TEST_P(SnapshotReplay, RestoredMachineRepeatsTheSameFrames) {
  constexpr int frames = 40;
  const ReplayCase& c = GetParam();
  auto m = cart_after_frames(c.cart, c.save_at);
  ASSERT_TRUE(m) << "missing test cartridge " << c.cart;
  const std::vector<u8> blob = m->save_snapshot();
  const Replay original = run_recording(*m, frames);

  const SnapshotLoad again = m->load_snapshot(blob);
  ASSERT_TRUE(again.ok) << again.message;
  const Replay replay = run_recording(*m, frames);

  // The new machine runs with other memory timings and has undrained sound when the state arrives.
  auto fresh = cart_after_frames(c.cart, 3);
  io_write16(*fresh, reg::waitcnt, 0x4317);
  fresh->run_frame();
  ASSERT_GT(fresh->sample_count, 0u);
  const SnapshotLoad into_fresh = fresh->load_snapshot(blob);
  ASSERT_TRUE(into_fresh.ok) << into_fresh.message;
  const Replay fresh_replay = run_recording(*fresh, frames);

  for (const Replay* r : {&replay, &fresh_replay}) {
    EXPECT_EQ(r->pictures, original.pictures);
    ASSERT_EQ(r->samples.size(), original.samples.size());
    for (int f = 0; f < frames; ++f) EXPECT_EQ(r->samples[f], original.samples[f]) << "samples of frame " << f;
    EXPECT_TRUE(r->end_state == original.end_state) << first_difference(r->end_state, original.end_state);
  }
  EXPECT_GE(original.samples.back().size(), 2 * 548u) << "a whole frame carries 548 or 549 stereo samples";
  if (c.sounding) {
    const auto& last = original.samples.back();
    EXPECT_NE(*std::min_element(last.begin(), last.end()), *std::max_element(last.begin(), last.end()));
  }
}

INSTANTIATE_TEST_SUITE_P(Carts, SnapshotReplay,
                         ::testing::Values(ReplayCase{"sound_stream", 20, true}, ReplayCase{"sound_tone", 7, true},
                                           ReplayCase{"frames_idle", 5, false}, ReplayCase{"frames_busy", 9, false},
                                           ReplayCase{"eeprom_dma", 0, false}),
                         [](const auto& test_info) { return std::string(test_info.param.cart); });

// Makes the blob an older build's: its tag, and FIFO records of 88 bytes whose tail is dropped on
// load (filled with junk here to show it is ignored).
std::vector<u8> as_old_build(const std::vector<u8>& blob) {
  const u32 at = block_offset(41);
  std::vector<u8> old(blob.begin(), blob.begin() + at);
  put_le(old, 12, snapshot_old_build_tag, 4);
  std::vector<u8> fifos(176, 0xA5);
  std::copy(blob.begin() + at, blob.begin() + at + 41, fifos.begin());
  std::copy(blob.begin() + at + 44, blob.begin() + at + 84, fifos.begin() + 88);
  fifos[128] = blob[at + 84];
  old.insert(old.end(), fifos.begin(), fifos.end());
  old.insert(old.end(), blob.begin() + at + 88, blob.end());
  return old;
}

TEST(SnapshotOldBuild, FifoRecordsAreMappedIntoTheCurrentLayout) {
  auto m = cart_after_frames("sound_stream", 18);  // the stream starts after filling EWRAM
  ASSERT_TRUE(m);
  ASSERT_GT(m->sound.fifo[0].count, 0u) << "the stream keeps FIFO A filled";
  SoundFifo& b = m->sound.fifo[1];
  for (int i = 0; i < 32; ++i) b.ring[i] = static_cast<s8>(i * 7 - 100);
  b.read_pos = 7;
  b.count = 9;
  b.current = -3;
  const std::vector<u8> blob = m->save_snapshot();
  const std::vector<u8> old = as_old_build(blob);
  ASSERT_EQ(old.size(), snapshot_size + 88);

  auto other = cart_after_frames("sound_stream", 1);
  const SnapshotLoad loaded = other->load_snapshot(old);
  ASSERT_TRUE(loaded.ok) << loaded.message;
  EXPECT_EQ(other->sound.fifo[1].current, -3);
  EXPECT_EQ(other->sound.fifo[1].read_pos, 7u);
  const std::vector<u8> again = other->save_snapshot();
  EXPECT_TRUE(again == blob) << "every other block reads as in the current layout: " << first_difference(again, blob);
}

struct BadBlobCase {
  const char* name;
  std::function<std::vector<u8>(const std::vector<u8>&)> make;
  const char* message;
};

std::vector<u8> cut_to(const std::vector<u8>& blob, std::size_t size) {
  return {blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(size)};
}

class SnapshotRefusal : public ::testing::TestWithParam<BadBlobCase> {};

// Every bad blob is refused with its message and leaves the running machine exactly as it was:
// memory, registers, pending samples, frame and save flags.
TEST_P(SnapshotRefusal, RefusedBlobLeavesTheMachineUntouched) {
  const BadBlobCase& c = GetParam();
  auto m = cart_after_frames("sound_stream", 3);
  ASSERT_TRUE(m);
  const std::vector<u8> blob = m->save_snapshot();
  m->run_frame();  // now the blob is from another moment: a load would change the machine
  const Observed before(*m);
  ASSERT_GT(before.sample_count, 0u);

  const SnapshotLoad result = m->load_snapshot(c.make(blob));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, c.message);
  const Observed after(*m);
  EXPECT_TRUE(after == before) << "the refused load changed the machine: " << first_difference(after.blob, before.blob);
}

std::vector<BadBlobCase> bad_blobs() {
  std::vector<BadBlobCase> cases = {
      {"Empty", [](const auto&) { return std::vector<u8>{}; }, snapshot_truncated},
      {"SevenBytes", [](const auto& b) { return cut_to(b, 7); }, snapshot_truncated},
      {"WrongMagic",
       [](auto b) {
         b[0] = 'Q';
         return b;
       },
       snapshot_not_ours},
      {"ForeignFile", [](const auto&) { return std::vector<u8>(600000, 0x37); }, snapshot_not_ours},
      {"VersionMissing", [](const auto& b) { return cut_to(b, 10); }, snapshot_other_version},
      {"Version2",
       [](auto b) {
         put_le(b, 8, 2, 4);
         return b;
       },
       snapshot_other_version},
      {"BuildTagMissing", [](const auto& b) { return cut_to(b, 14); }, snapshot_truncated},
      {"BuildTag0",
       [](auto b) {
         put_le(b, 12, 0, 4);
         return b;
       },
       snapshot_other_build},
      {"BiosFlagMissing", [](const auto& b) { return cut_to(b, 16); }, snapshot_truncated},
      {"ExtraByte",
       [](auto b) {
         b.push_back(0);
         return b;
       },
       snapshot_extra_data},
      {"OldBuildOneByteShort",
       [](const auto& b) {
         auto old = as_old_build(b);
         old.pop_back();
         return old;
       },
       snapshot_truncated},
      {"OldBuildTagOnCurrentLayout",
       [](auto b) {
         put_le(b, 12, snapshot_old_build_tag, 4);
         return b;
       },
       snapshot_truncated},
      {"CurrentTagOnOldLayout",
       [](const auto& b) {
         auto old = as_old_build(b);
         put_le(old, 12, snapshot_build_tag, 4);
         return old;
       },
       snapshot_extra_data},
  };
  // One byte short at the end of blocks across the blob: memories, registers, DMA and timers, the
  // picture, each sound block and the EEPROM state.
  for (u32 n : {5u, 11u, 12u, 13u, 20u, 27u, 28u, 29u, 35u, 36u, 37u, 40u, 41u, 44u, 46u, 49u}) {
    cases.push_back(
        {nullptr, [n](const std::vector<u8>& b) { return cut_to(b, block_offset(n + 1) - 1); }, snapshot_truncated});
  }
  return cases;
}

std::string bad_blob_name(const ::testing::TestParamInfo<BadBlobCase>& info) {
  if (info.param.name) return info.param.name;
  // The short-block cases follow the named ones; name them by the block they cut.
  static const u32 blocks[] = {5, 11, 12, 13, 20, 27, 28, 29, 35, 36, 37, 40, 41, 44, 46, 49};
  return "OneByteShortInBlock" + std::to_string(blocks[info.index - 13]);
}

INSTANTIATE_TEST_SUITE_P(BadBlobs, SnapshotRefusal, ::testing::ValuesIn(bad_blobs()), bad_blob_name);

TEST(SnapshotLoad, NeverRewritesTheBatteryFile) {
  const fs::path dir = fs::temp_directory_path() / "quillmere-tests" / "snapshot-battery";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path save = dir / "game.sav";
  const std::vector<u8> on_disk(save_mem_size, 0x11);
  {
    std::ofstream out(save, std::ios::binary);
    out.write(reinterpret_cast<const char*>(on_disk.data()), static_cast<std::streamsize>(on_disk.size()));
  }
  // A state whose save memory differs from the file and was not yet written when it was taken.
  auto source = cart_after_frames("frames_idle", 2);
  ASSERT_TRUE(source);
  std::fill(std::begin(source->save_mem), std::end(source->save_mem), u8{0x22});
  source->save_dirty = true;
  const std::vector<u8> blob = source->save_snapshot();

  auto m = Machine::create(load_cart_bytes("frames_idle"), save);
  const SnapshotLoad loaded = m->load_snapshot(blob);
  ASSERT_TRUE(loaded.ok) << loaded.message;
  EXPECT_EQ(m->save_mem[0], 0x22);
  EXPECT_FALSE(m->save_dirty);
  for (int i = 0; i < 70; ++i) m->run_frame();  // past the one-second autosave
  m->flush_save();
  EXPECT_EQ(read_bytes(save), on_disk);
}

// A damaged blob with impossible values in fields that index arrays or bound loops still gives a
// machine that runs: the values come back in the ranges the machine keeps them in.
TEST(SnapshotLoad, ImpossibleValuesAreBroughtIntoRange) {
  auto m = cart_after_frames("sound_stream", 2);
  ASSERT_TRUE(m);
  std::vector<u8> blob = m->save_snapshot();
  put_le(blob, block_offset(41) + 32, 0xFFFFFFFF, 4);      // FIFO A read position
  put_le(blob, block_offset(41) + 36, 0xFFFFFFFF, 4);      // FIFO A count
  put_le(blob, block_offset(28) + 16 + 8, 0xFFFFFFFF, 4);  // DMA 1 count
  put_le(blob, block_offset(42), 0xFFFFFFFF, 4);           // sample cycles
  put_le(blob, block_offset(45), 0xFFFFFFFF, 4);           // EEPROM size
  put_le(blob, block_offset(31), 0xFFFFFFFF, 4);           // line number
  put_le(blob, block_offset(20), 0x08000003, 4);           // exec_pc between ARM instructions
  put_le(blob, block_offset(25) + 32, 0xFFFFFFFF, 4);      // wait_n of the cartridge
  put_le(blob, block_offset(37) + 24, 0xAAAAAAAA, 4);      // channel 1 volume
  put_le(blob, block_offset(40) + 8, 0x80000000, 4);       // noise length counter
  put_le(blob, block_offset(34) + 4, 0x7FFFFEA3, 4);       // BG3Y reference point
  const SnapshotLoad loaded = m->load_snapshot(blob);
  ASSERT_TRUE(loaded.ok) << loaded.message;
  EXPECT_LT(m->sound.fifo[0].read_pos, 32u);
  EXPECT_LE(m->sound.fifo[0].count, 32u);
  EXPECT_LE(m->dma[1].count, 0x4000u);
  EXPECT_LT(m->sound.sample_cycles, cycles_per_sample);
  EXPECT_EQ(m->eeprom_size, 8192u);
  EXPECT_LT(m->vcount, 228u);
  EXPECT_EQ(m->cpu.exec_pc, 0x08000000u);
  EXPECT_LE(m->wait_n[8], 9u);
  EXPECT_LE(m->sound.square[0].volume, 15u);
  EXPECT_GE(m->sound.noise.length, 0);
  EXPECT_EQ(m->affine_ref[3], -349) << "28 bits, sign-extended";
  const u64 frame = m->frame_count;
  m->run_frame();
  EXPECT_EQ(m->frame_count, frame + 1);
}

// ---- Changing between the built-in and a real BIOS ----

std::vector<u8> any_bios_image() { return std::vector<u8>(bios_size, 0x5A); }

constexpr u32 swi_vblank_wait_arm = 0xEF050000;

// Saved on the built-in BIOS while the game waits in VBlankIntrWait: a real BIOS takes over by
// running the same SWI again.
TEST(SnapshotBios, BuiltInIntrWaitRunsAgainOnARealBios) {
  auto m = cart_after_frames("frames_idle", 3);
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->halted && m->cpu.intr_wait) << m->status_line();
  const u32 swi_at = m->cpu.exec_pc;
  const std::vector<u8> blob = m->save_snapshot();

  auto real = load_cart("frames_idle");
  real->install_bios(any_bios_image());
  const SnapshotLoad loaded = real->load_snapshot(blob);
  ASSERT_TRUE(loaded.ok) << loaded.message;
  EXPECT_FALSE(real->halted);
  EXPECT_FALSE(real->cpu.intr_wait);
  EXPECT_EQ(real->cpu.exec_pc, swi_at);
  EXPECT_EQ(peek32(*real, swi_at), swi_vblank_wait_arm);
  EXPECT_TRUE(real->bios_installed);
}

// Steps the idle cart until its own interrupt handler (in the cartridge, IRQ mode) is running.
void step_into_game_irq_handler(Machine& m) {
  for (int i = 0; i < 2000000; ++i) {
    if ((m.cpu.cpsr & 0x1F) == mode_irq && m.cpu.exec_pc >= 0x08000000) return;
    const u32 c = m.halted ? 1 : (cpu_step(m), m.cpu.step_cycles);
    if (m.halted && (io_get16(m, reg::ie) & io_get16(m, reg::if_))) m.halted = false;
    picture_advance(m, c);
  }
}

TEST(SnapshotBios, GameInterruptHandlerIsRefusedEitherWay) {
  // Built-in to real: taken from the running cart.
  auto built_in = cart_after_frames("frames_idle", 2);
  ASSERT_TRUE(built_in);
  step_into_game_irq_handler(*built_in);
  ASSERT_EQ(built_in->cpu.cpsr & 0x1F, mode_irq) << built_in->status_line();
  const std::vector<u8> from_built_in = built_in->save_snapshot();

  // Real to built-in: a handler running in the cartridge on a machine with a dump installed.
  auto real = machine_with_code({0xEAFFFFFE, 0xEAFFFFFE});
  real->install_bios(any_bios_image());
  switch_mode(*real, mode_irq);
  real->cpu.cpsr |= flag_i;
  real->cpu.exec_pc = 0x08000004;
  const std::vector<u8> from_real = real->save_snapshot();

  auto target_real = load_cart("frames_idle");
  target_real->install_bios(any_bios_image());
  auto target_built_in = machine_with_code({0xEAFFFFFE, 0xEAFFFFFE});
  for (auto [target, blob] :
       {std::pair{target_real.get(), &from_built_in}, std::pair{target_built_in.get(), &from_real}}) {
    const Observed before(*target);
    const SnapshotLoad result = target->load_snapshot(*blob);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, snapshot_bios_moment);
    EXPECT_TRUE(Observed(*target) == before);
  }
}

// The cartridge for the hand-built real-BIOS states: SWI instructions at known places.
//   0x08000000 ARM swi 5   0x08000004 ARM swi 4   0x08000008 ARM swi 2   0x0800000C ARM swi 6
//   0x08000010 Thumb swi 5, 0x08000012 Thumb swi 4
const std::vector<u32> swi_rom = {0xEF050000, 0xEF040000, 0xEF020000, 0xEF060000, 0xDF04DF05, 0xEAFFFFFE};

constexpr u32 sys_sp = 0x03007F00;  // System stack of the waiting game
constexpr u32 svc_sp = 0x03007FD0;  // Supervisor stack holding the wait's frame
constexpr u32 w2 = 0x2222, w3 = 0x08003333, k1 = 0x1111, k2 = 0x1212, w0 = 0x0404;
constexpr u32 sys_lr = 0x08000999;

void set_word(Machine& m, u32 addr, u32 v) { set32(m.iwram + (addr & 0x7FFF), v); }

// r0-r12 = 0x100 + n; System SP and LR as above.
void base_registers(Machine& m) {
  for (u32 i = 0; i < 13; ++i) m.cpu.r[i] = 0x100 + i;
  m.cpu.bank_sp[0] = sys_sp;
  m.cpu.bank_lr[0] = sys_lr;
}

// Inside a BIOS call in Supervisor mode, before it pushed anything.
void in_call(Machine& m, u32 ret, u32 caller_psr) {
  base_registers(m);
  m.cpu.cpsr = mode_svc | flag_i;
  m.cpu.r[13] = 0x03007FC0;
  m.cpu.r[14] = ret;
  m.cpu.spsr[3] = caller_psr;
  m.cpu.exec_pc = 0x0200;
}

// The real BIOS's wait loop: halted in System mode with its frame on both stacks.
void in_wait_loop(Machine& m, u32 ret, bool inner) {
  base_registers(m);
  m.cpu.cpsr = mode_system;
  m.halted = true;
  u32 sp = sys_sp;
  if (inner) {
    sp -= 8;
    set_word(m, sp, w0);
    set_word(m, sp + 4, 0x170);
    m.cpu.exec_pc = 0x0348;
  } else {
    m.cpu.exec_pc = 0x0200;
    m.cpu.r[14] = 0x170;
  }
  m.cpu.r[13] = sp;
  set_word(m, sys_sp, w2);
  set_word(m, sys_sp + 4, w3);
  m.cpu.bank_sp[3] = svc_sp;
  m.cpu.bank_lr[3] = 0x0170;
  m.cpu.spsr[3] = mode_system;
  set_word(m, svc_sp, mode_system);
  set_word(m, svc_sp + 4, k1);
  set_word(m, svc_sp + 8, k2);
  set_word(m, svc_sp + 12, ret);
}

struct Resumed {
  u32 exec_pc, cpsr, r0, r2, r4, r11, r12, r13, r14, svc_sp, svc_lr;
};

struct RealToBuiltInCase {
  const char* name;
  void (*build)(Machine&);
  bool accepted;
  Resumed expect;  // when accepted
};

constexpr Resumed unwound(u32 swi_at, u32 ret, u32 r0, u32 r4) {
  return {swi_at, mode_system, r0, w2, r4, k1, k2, sys_sp + 8, w3, svc_sp + 16, ret};
}

class SnapshotRealToBuiltIn : public ::testing::TestWithParam<RealToBuiltInCase> {};

TEST_P(SnapshotRealToBuiltIn, InterruptWaitIsRewoundToItsSwi) {
  const RealToBuiltInCase& c = GetParam();
  auto saved = machine_with_code(swi_rom);
  saved->install_bios(any_bios_image());
  c.build(*saved);
  const std::vector<u8> blob = saved->save_snapshot();

  auto m = machine_with_code(swi_rom);
  const Observed before(*m);
  const SnapshotLoad result = m->load_snapshot(blob);
  ASSERT_EQ(result.ok, c.accepted) << result.message;
  if (!c.accepted) {
    EXPECT_EQ(result.message, snapshot_bios_moment);
    EXPECT_TRUE(Observed(*m) == before);
    return;
  }
  const Resumed& e = c.expect;
  const Cpu& cpu = m->cpu;
  EXPECT_EQ(cpu.exec_pc, e.exec_pc);
  EXPECT_EQ(cpu.cpsr, e.cpsr);
  EXPECT_EQ(cpu.r[0], e.r0);
  EXPECT_EQ(cpu.r[2], e.r2);
  EXPECT_EQ(cpu.r[4], e.r4);
  EXPECT_EQ(cpu.r[11], e.r11);
  EXPECT_EQ(cpu.r[12], e.r12);
  EXPECT_EQ(cpu.r[13], e.r13);
  EXPECT_EQ(cpu.r[14], e.r14);
  EXPECT_EQ(cpu.bank_sp[3], e.svc_sp);
  EXPECT_EQ(cpu.bank_lr[3], e.svc_lr);
  EXPECT_FALSE(m->halted);
  EXPECT_FALSE(cpu.intr_wait);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotRealToBuiltIn,
    ::testing::Values(
        RealToBuiltInCase{"OutsideTheBiosAsIs",
                          [](Machine& m) {
                            base_registers(m);
                            m.cpu.cpsr = mode_system;
                            m.cpu.r[13] = sys_sp;
                            m.cpu.r[14] = sys_lr;
                            m.cpu.exec_pc = 0x08000014;
                          },
                          true,
                          {0x08000014, mode_system, 0x100, 0x102, 0x104, 0x10B, 0x10C, sys_sp, sys_lr, 0x03007FE0, 0}},
        // a + g: still in Supervisor mode; the caller's registers come back, the SVC stack restarts.
        RealToBuiltInCase{"CallEntryArm", [](Machine& m) { in_call(m, 0x08000004, mode_system); }, true,
                          {0x08000000, mode_system, 0x100, 0x102, 0x104, 0x10B, 0x10C, sys_sp, sys_lr, 0x03007FE0,
                           0x08000004}},
        RealToBuiltInCase{"CallEntryThumbIntrWait", [](Machine& m) { in_call(m, 0x08000014, mode_system | flag_t); },
                          true,
                          {0x08000012, mode_system | flag_t, 0x100, 0x102, 0x104, 0x10B, 0x10C, sys_sp, sys_lr,
                           0x03007FE0, 0x08000014}},
        RealToBuiltInCase{"CallEntryOfDivRefused", [](Machine& m) { in_call(m, 0x08000010, mode_system); }, false, {}},
        RealToBuiltInCase{"CallFromIrqModeRefused", [](Machine& m) { in_call(m, 0x08000004, mode_irq); }, false, {}},
        RealToBuiltInCase{"CallFromUnreadableCodeRefused", [](Machine& m) { in_call(m, 0x00000104, mode_system); },
                          false, {}},
        // b + h + i: the wait loop of VBlankIntrWait or Halt, unwound through its stack frames.
        RealToBuiltInCase{"WaitLoopVBlankIntrWait", [](Machine& m) { in_wait_loop(m, 0x08000004, false); }, true,
                          unwound(0x08000000, 0x08000004, 0x100, 0x104)},
        RealToBuiltInCase{"WaitLoopHalt", [](Machine& m) { in_wait_loop(m, 0x0800000C, false); }, true,
                          unwound(0x08000008, 0x0800000C, 0x100, 0x104)},
        RealToBuiltInCase{"WaitLoopOfIntrWaitWithoutInnerFrameRefused",
                          [](Machine& m) { in_wait_loop(m, 0x08000008, false); }, false, {}},
        RealToBuiltInCase{"WaitLoopWrongReturnRefused",
                          [](Machine& m) {
                            in_wait_loop(m, 0x08000004, false);
                            m.cpu.r[14] = 0x174;
                          },
                          false, {}},
        RealToBuiltInCase{"WaitLoopSavedStatusMismatchRefused",
                          [](Machine& m) {
                            in_wait_loop(m, 0x08000004, false);
                            m.cpu.spsr[3] = mode_user;
                          },
                          false, {}},
        RealToBuiltInCase{"WaitLoopSupervisorStackOutsideIwramRefused",
                          [](Machine& m) {
                            in_wait_loop(m, 0x08000004, false);
                            m.cpu.bank_sp[3] = 0x02000000;
                          },
                          false, {}},
        RealToBuiltInCase{"WaitLoopCallerInFiqModeRefused",
                          [](Machine& m) {
                            in_wait_loop(m, 0x08000004, false);
                            m.cpu.spsr[3] = mode_fiq;
                            set_word(m, svc_sp, mode_fiq);
                          },
                          false, {}},
        // b + f + i: IntrWait called from inside the BIOS's own VBlankIntrWait, one frame deeper.
        RealToBuiltInCase{"InnerWaitOfIntrWait",
                          [](Machine& m) {
                            in_wait_loop(m, 0x08000008, true);
                            m.cpu.r[1] = 0x0001;
                          },
                          true, unwound(0x08000004, 0x08000008, 1, w0)},
        RealToBuiltInCase{"InnerWaitOfIntrWaitForNothingRefused",
                          [](Machine& m) {
                            in_wait_loop(m, 0x08000008, true);
                            m.cpu.r[1] = 0x4000;
                          },
                          false, {}},
        RealToBuiltInCase{"InnerWaitOfVBlankIntrWait", [](Machine& m) { in_wait_loop(m, 0x08000004, true); }, true,
                          unwound(0x08000000, 0x08000004, 1, w0)},
        RealToBuiltInCase{"InnerWaitWithoutReturnWordRefused",
                          [](Machine& m) {
                            in_wait_loop(m, 0x08000004, true);
                            set_word(m, sys_sp - 4, 0x174);
                          },
                          false, {}},
        // c: any other moment inside the BIOS.
        RealToBuiltInCase{"SystemModeNotHaltedRefused",
                          [](Machine& m) {
                            in_wait_loop(m, 0x08000004, false);
                            m.halted = false;
                          },
                          false, {}},
        RealToBuiltInCase{"UndefinedModeRefused",
                          [](Machine& m) {
                            base_registers(m);
                            m.cpu.cpsr = mode_undef;
                            m.cpu.exec_pc = 0x0004;
                          },
                          false, {}}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

struct BuiltInToRealCase {
  const char* name;
  void (*build)(Machine&);
  bool accepted;
  u32 exec_pc;
  bool halted;
};

class SnapshotBuiltInToReal : public ::testing::TestWithParam<BuiltInToRealCase> {};

TEST_P(SnapshotBuiltInToReal, OnlyStatesOutsideTheStubCarryOver) {
  const BuiltInToRealCase& c = GetParam();
  auto saved = machine_with_code(swi_rom);
  c.build(*saved);
  const std::vector<u8> blob = saved->save_snapshot();

  auto m = machine_with_code(swi_rom);
  m->install_bios(any_bios_image());
  const Observed before(*m);
  const SnapshotLoad result = m->load_snapshot(blob);
  ASSERT_EQ(result.ok, c.accepted) << result.message;
  if (!c.accepted) {
    EXPECT_EQ(result.message, snapshot_bios_moment);
    EXPECT_TRUE(Observed(*m) == before);
    return;
  }
  EXPECT_EQ(m->cpu.exec_pc, c.exec_pc);
  EXPECT_EQ(m->halted, c.halted);
  EXPECT_FALSE(m->cpu.intr_wait);
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotBuiltInToReal,
                         ::testing::Values(BuiltInToRealCase{"PendingIntrWaitRepeats",
                                                             [](Machine& m) {
                                                               m.cpu.exec_pc = 0x08000004;
                                                               m.halted = true;
                                                               m.cpu.intr_wait = true;
                                                             },
                                                             true, 0x08000004, false},
                                           // A halt the game asked for through HALTCNT is no BIOS call: it stays.
                                           BuiltInToRealCase{"HaltWithoutIntrWaitStays",
                                                             [](Machine& m) {
                                                               m.cpu.exec_pc = 0x08000014;
                                                               m.halted = true;
                                                             },
                                                             true, 0x08000014, true},
                                           BuiltInToRealCase{"InsideTheStubRefused",
                                                             [](Machine& m) { m.cpu.exec_pc = 0x0000001C; }, false, 0,
                                                             false},
                                           BuiltInToRealCase{"IrqModeRefused",
                                                             [](Machine& m) {
                                                               switch_mode(m, mode_irq);
                                                               m.cpu.exec_pc = 0x08000014;
                                                             },
                                                             false, 0, false}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace quillmere::test
