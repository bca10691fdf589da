// A restored checkpoint gives back the machine as it was taken: it then runs on exactly as one that
// never left that moment, in memory, registers, picture, sound and save. Restoring copies back only
// the RAM blocks stores marked as written, so every way of writing RAM is tried once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/input_script.h"
#include "core/bios/bios.h"
#include "core/machine_view.h"
#include "core/snapshot/checkpoint.h"
#include "core/sound/sound.h"
#include "core_test_support.h"
#include "picture_scene.h"
#include "same_machine.h"

namespace quillmere::test {
namespace {

// The sound a frame left, taken out of the ring. What the ring held before is zeroed on both machines
// alike: nothing reads it again, and frames run ahead leave other leftovers there.
std::vector<s16> take_frame_sound(Machine& m) {
  std::vector<s16> sound;
  take_samples(m, sound);
  std::fill(std::begin(m.sample_buffer), std::end(m.sample_buffer), s16{0});
  return sound;
}

// Everything either machine can show of itself: the machine comparison, the snapshot (which also
// holds the EEPROM's command state and the save flags) and the battery's countdown.
::testing::AssertionResult same_state(const Machine& a, const Machine& b) {
  if (auto same = same_machine(a, b); !same) return same;
  if (a.save_snapshot() != b.save_snapshot()) return ::testing::AssertionFailure() << "the snapshots differ";
  if (a.dirty_frames != b.dirty_frames) return ::testing::AssertionFailure() << "the battery's countdown differs";
  return ::testing::AssertionSuccess();
}

// The RAM areas whose blocks are restored one by one, as bits.
enum Area : u32 { ewram_area = 1, iwram_area = 2, vram_area = 4, save_area = 8 };

u32 areas_differing(const Machine& a, const Machine& b) {
  u32 areas = 0;
  if (!std::equal(std::begin(a.ewram), std::end(a.ewram), b.ewram)) areas |= ewram_area;
  if (!std::equal(std::begin(a.iwram), std::end(a.iwram), b.iwram)) areas |= iwram_area;
  if (!std::equal(std::begin(a.vram), std::end(a.vram), b.vram)) areas |= vram_area;
  if (!std::equal(std::begin(a.save_mem), std::end(a.save_mem), b.save_mem)) areas |= save_area;
  return areas;
}

// Keys for the frames run ahead, one per frame in turn: on the stand-in they save (Select), open the
// journal (Start), spar (R), switch the lead (L), talk (A) and run (B with a direction).
constexpr u32 ahead_keys[] = {0x004, 0x008, 0x100, 0x200, 0x001, 0x012, 0x060, 0x088};

struct AheadCase {
  const char* cart;
  const char* real_keys;  // input script of the frames that count
  int frames;
  int every;        // a checkpoint after every so many frames
  int ahead;        // frames run from it with other keys before it is restored
  u32 must_change;  // areas the frames ahead change at least once, so that their restore is tried
};

class CheckpointAhead : public ::testing::TestWithParam<AheadCase> {};

TEST_P(CheckpointAhead, RunsOnAsIfTheFramesAheadNeverRan) {
  const AheadCase& c = GetParam();
  auto ahead = load_cart(c.cart);
  auto unbroken = load_cart(c.cart);
  ASSERT_TRUE(ahead && unbroken) << "missing test cartridge " << cart_path(c.cart);
  InputScript script(parse_input_script(c.real_keys));
  Checkpoint checkpoint;
  u32 changed = 0;
  int next_keys = 0;
  auto run_ahead_and_restore = [&] {
    checkpoint.take(*ahead);
    for (int i = 0; i < c.ahead; ++i) {
      ahead->set_keys(ahead_keys[next_keys++ % std::size(ahead_keys)]);
      ahead->run_frame();
      take_frame_sound(*ahead);
    }
    changed |= areas_differing(*ahead, *unbroken);
    return checkpoint.restore(*ahead);
  };
  ASSERT_TRUE(run_ahead_and_restore());  // from power-on, where some carts do all their writing
  ASSERT_TRUE(same_state(*ahead, *unbroken)) << "at power-on";
  for (int frame = 0; frame < c.frames; ++frame) {
    const u32 keys = script.mask_for_frame(frame);
    for (Machine* m : {ahead.get(), unbroken.get()}) {
      m->set_keys(keys);
      m->run_frame();
    }
    // The frame's own sound is still in the ring: the frames ahead take it with theirs.
    if (frame % c.every == 0) {
      ASSERT_TRUE(run_ahead_and_restore());
    }
    ASSERT_EQ(take_frame_sound(*ahead), take_frame_sound(*unbroken)) << "sound of frame " << frame;
    ASSERT_TRUE(same_state(*ahead, *unbroken)) << "after frame " << frame;
  }
  EXPECT_EQ(changed & c.must_change, c.must_change)
      << "areas the frames ahead never changed: " << (c.must_change & ~changed);
}

INSTANTIATE_TEST_SUITE_P(
    Carts, CheckpointAhead,
    ::testing::Values(
        // Walks, runs, opens the journal, saves to its EEPROM and goes through doors.
        AheadCase{"standin",
                  "30:8,32:0,40:10,100:0,110:4,112:0,130:40,190:0,200:100,202:0,260:8,262:0,300:12,"
                  "400:90,520:0",
                  560, 3, 2, ewram_area | iwram_area | vram_area | save_area},
        // Code in IWRAM and EWRAM rewritten while it runs, by the CPU and by DMA.
        AheadCase{"self_modify", "", 40, 1, 1, ewram_area | iwram_area},
        // EEPROM blocks written and read back by DMA in its first frames.
        AheadCase{"eeprom_dma", "", 12, 1, 2, save_area},
        // Timers, a DMA-fed sound FIFO and interrupts.
        AheadCase{"timing_mix", "", 30, 1, 2, 0},
        // Stereo PCM by DMA, an HBlank interrupt every line.
        AheadCase{"frames_busy_game", "", 30, 2, 2, 0}),
    [](const ::testing::TestParamInfo<AheadCase>& param) { return std::string(param.param.cart); });

// The stand-in after a minute of play, on two machines alike; the script goes on for the frames after.
struct TwoMachines {
  std::unique_ptr<Machine> written = load_cart("standin");
  std::unique_ptr<Machine> unbroken = load_cart("standin");
  InputScript script{parse_input_script("30:8,32:0,40:10")};
  int frame = 0;

  // Plays both on, comparing them after every frame.
  ::testing::AssertionResult play(int frames) {
    for (const int end = frame + frames; frame < end; ++frame) {
      const u32 keys = script.mask_for_frame(frame);
      for (Machine* m : {written.get(), unbroken.get()}) {
        m->set_keys(keys);
        m->run_frame();
      }
      if (auto same = same_state(*written, *unbroken); !same) return same << " after frame " << frame;
    }
    return ::testing::AssertionSuccess();
  }
};

// Stores over every byte of the RAM a checkpoint copies block by block, so that restoring has to bring
// all of it back.
void overwrite_marked_ram(Machine& m) {
  for (u32 at = 0; at < ewram_size; at += 4) write32(m, 0x02000000 + at, 0xDEADBEEF);
  for (u32 at = 0; at < iwram_size; at += 4) write32(m, 0x03000000 + at, 0xDEADBEEF);
  for (u32 at = 0; at < vram_size; at += 4) write32(m, 0x06000000 + at, 0xDEADBEEF);
  for (u32 at = 0; at < save_mem_size; ++at) write8(m, 0x0E000000 + at, 0xA5);
}

// Ways of writing RAM (and more) to a machine that holds a checkpoint.
struct WriteCase {
  const char* name;
  void (*write)(Machine& m);
  void (*prepare)(Machine& m) = nullptr;  // done to both machines first
};

class CheckpointWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(CheckpointWrites, AreUndoneByTheRestore) {
  TwoMachines two;
  ASSERT_TRUE(two.written && two.unbroken) << "missing test cartridge " << cart_path("standin");
  ASSERT_TRUE(two.play(60));
  if (GetParam().prepare) {
    GetParam().prepare(*two.written);
    GetParam().prepare(*two.unbroken);
  }
  Checkpoint checkpoint;
  checkpoint.take(*two.written);
  GetParam().write(*two.written);
  ASSERT_FALSE(same_state(*two.written, *two.unbroken)) << "the write changed nothing to restore";
  ASSERT_TRUE(checkpoint.restore(*two.written));
  ASSERT_TRUE(same_state(*two.written, *two.unbroken));
  ASSERT_TRUE(two.play(60));
}

// Between a restore and the next take (the real frames of run-ahead) the checkpoint's copy is brought
// up to date with only the blocks written meanwhile, so every write there must count.
TEST_P(CheckpointWrites, MadeBeforeTheNextTakeAreKept) {
  TwoMachines two;
  ASSERT_TRUE(two.written && two.unbroken) << "missing test cartridge " << cart_path("standin");
  ASSERT_TRUE(two.play(60));
  Checkpoint checkpoint;
  checkpoint.take(*two.written);
  ASSERT_TRUE(checkpoint.restore(*two.written));
  ASSERT_TRUE(two.play(1));
  for (Machine* m : {two.written.get(), two.unbroken.get()}) {
    if (GetParam().prepare) GetParam().prepare(*m);
    GetParam().write(*m);
  }
  checkpoint.take(*two.written);
  overwrite_marked_ram(*two.written);
  ASSERT_TRUE(checkpoint.restore(*two.written));
  ASSERT_TRUE(same_state(*two.written, *two.unbroken));
  ASSERT_TRUE(two.play(60));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CheckpointWrites,
    ::testing::Values(WriteCase{"WordIntoWorkRam", [](Machine& m) { write32(m, 0x02000040, 0xA5A55A5A); }},
                      WriteCase{"HalfwordIntoInternalRam", [](Machine& m) { write16(m, 0x03000080, 0x5AA5); }},
                      // Byte stores into VRAM and stores into its mirror take the bus's full path.
                      WriteCase{"ByteIntoVideoRam", [](Machine& m) { write8(m, 0x06000003, 0x77); }},
                      WriteCase{"HalfwordIntoVideoRamMirror", [](Machine& m) { write16(m, 0x06018010, 0x1234); }},
                      WriteCase{"ByteIntoSaveMemory", [](Machine& m) { write8(m, 0x0E000100, 0x42); }},
                      WriteCase{"RamClearedByTheBios",
                                [](Machine& m) {
                                  m.cpu.r[0] = 0xFF;
                                  bios_call(m, 0x01);
                                }},
                      // IntrWait with "discard" clears the awaited flag where the interrupt handler left it.
                      WriteCase{"InterruptFlagsTakenByIntrWait",
                                [](Machine& m) {
                                  m.cpu.r[0] = 1;
                                  m.cpu.r[1] = 1;
                                  bios_call(m, 0x04);
                                },
                                [](Machine& m) { write16(m, 0x03007FF8, 0x0001); }},
                      WriteCase{"WorkRamThroughTheCheatView", [](Machine& m) { writable_work_ram(m)[0x200] ^= 0xFF; }},
                      WriteCase{"SnapshotOfAnotherMomentLoaded",
                                [](Machine& m) {
                                  auto other = Machine::create(m.rom, {});
                                  for (int frame = 0; frame < 20; ++frame) other->run_frame();
                                  ASSERT_TRUE(m.load_snapshot(other->save_snapshot()).ok);
                                }},
                      WriteCase{"Reset", [](Machine& m) { m.reset(); }},
                      WriteCase{"AnotherCheckpointTakenAndRestored",
                                [](Machine& m) {
                                  write32(m, 0x02000040, 0x11111111);
                                  Checkpoint inner;
                                  inner.take(m);
                                  write32(m, 0x02000040, 0x22222222);
                                  m.run_frame();
                                  ASSERT_TRUE(inner.restore(m));
                                }}),
    [](const ::testing::TestParamInfo<WriteCase>& param) { return std::string(param.param.name); });

TEST(Checkpoint, RestoresAgainAfterFramesRunFromItsRestore) {
  TwoMachines two;
  ASSERT_TRUE(two.written && two.unbroken) << "missing test cartridge " << cart_path("standin");
  ASSERT_TRUE(two.play(60));
  Checkpoint checkpoint;
  checkpoint.take(*two.written);
  two.written->run_frame();
  ASSERT_TRUE(checkpoint.restore(*two.written));
  write32(*two.written, 0x03000100, 0x33333333);
  two.written->set_keys(0x004);
  two.written->run_frame();
  ASSERT_TRUE(checkpoint.restore(*two.written));
  ASSERT_TRUE(same_state(*two.written, *two.unbroken));
  ASSERT_TRUE(two.play(60));
}

// The sprite unit keeps which sprites reach each line, worked out again only after OAM is written; a
// frame that moved a sprite leaves its own. After the restore the sprite is drawn where it was.
TEST(Checkpoint, PutsBackTheSpriteLinesOfItsMoment) {
  Scene scene;
  scene.reg(reg::dispcnt, 0x1040);  // mode 0, sprites on, one-dimensional tiles
  scene.color(0, 0);
  scene.color(256 + 1, 0x001F);
  scene.tile4(0x10000, [](u32, u32) { return 1u; });
  scene.sprite(0, 10, 20, 0);  // 8x8 at (20, 10), tile 0
  scene.draw_frame();
  const std::vector<u16> before(std::begin(scene.m.frame_buffer), std::end(scene.m.frame_buffer));
  Checkpoint checkpoint;
  checkpoint.take(scene.m);
  write16(scene.m, 0x07000002, 60);  // to x = 60
  scene.draw_frame();
  ASSERT_NE(scene.pixel(60, 10), before[10 * 240 + 60]) << "the sprite did not move";
  ASSERT_TRUE(checkpoint.restore(scene.m));
  scene.draw_frame();
  const std::vector<u16> after(std::begin(scene.m.frame_buffer), std::end(scene.m.frame_buffer));
  EXPECT_EQ(after, before);
}

TEST(Checkpoint, RestoresOntoAnotherMachine) {
  auto from = load_cart("standin");
  auto onto = load_cart("standin");
  ASSERT_TRUE(from && onto) << "missing test cartridge " << cart_path("standin");
  for (int frame = 0; frame < 50; ++frame) from->run_frame();
  Checkpoint checkpoint;
  checkpoint.take(*from);
  for (int frame = 0; frame < 10; ++frame) onto->run_frame();
  ASSERT_TRUE(checkpoint.restore(*onto));
  EXPECT_EQ(take_frame_sound(*onto), take_frame_sound(*from));
  EXPECT_TRUE(same_state(*onto, *from));
}

TEST(Checkpoint, NeverTakenRestoresNothing) {
  auto m = load_cart("standin");
  auto same = load_cart("standin");
  ASSERT_TRUE(m && same) << "missing test cartridge " << cart_path("standin");
  Checkpoint checkpoint;
  EXPECT_FALSE(checkpoint.restore(*m));
  EXPECT_TRUE(same_state(*m, *same));
}

}  // namespace
}  // namespace quillmere::test
