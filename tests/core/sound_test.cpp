// The sound unit driven through its registers and sound_advance: output levels, channel timing,
// trigger and sweep rules, the FIFOs and the sample ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/memory/bus.h"
#include "core/memory/io.h"
#include "core/sound/noise_register.h"
#include "core/sound/sound.h"
#include "core/units.h"

namespace quillmere {
namespace {

constexpr u32 sound1cnt_l = 0x60, sound1cnt_h = 0x62, sound1cnt_x = 0x64;
constexpr u32 sound2cnt_l = 0x68, sound2cnt_h = 0x6C;
constexpr u32 sound3cnt_l = 0x70, sound3cnt_h = 0x72, sound3cnt_x = 0x74;
constexpr u32 sound4cnt_l = 0x78, sound4cnt_h = 0x7C;
constexpr u32 soundcnt_l = 0x80, soundcnt_h = 0x82, soundcnt_x = 0x84, soundbias = 0x88;
constexpr u32 sequencer_step = 32768;  // cycles per frame sequencer step

class Sound : public ::testing::Test {
 protected:
  std::unique_ptr<Machine> m = Machine::create({}, {});

  void write(u32 off, u32 value) { io_write16(*m, off, value); }

  // Runs n samples and returns them as (left, right) pairs.
  std::vector<s16> run_samples(u32 n) {
    sound_advance(*m, n * cycles_per_sample);
    std::vector<s16> out;
    take_samples(*m, out);
    return out;
  }

  // Master on, one channel to the right side only at full volume and full ratio: right = 8 x output.
  void route_right_only(u32 channel) {
    write(soundcnt_x, 0x80);
    write(soundcnt_l, (0x100u << channel) | 7);
    write(soundcnt_h, 2);
  }

  u32 active_bits() { return io_read16(*m, soundcnt_x) & 0xF; }
};

// Output value for a mixed level at the power-on bias.
s16 level(s32 side) { return static_cast<s16>(side * 48); }

TEST_F(Sound, SilenceIsTheBiasLevel) {
  struct Case {
    u32 bias;
    s16 expected;
  };
  for (Case c : {Case{0x200, 0}, Case{0, -24576}, Case{0x3FE, (0x3FE - 512) * 48}}) {
    write(soundbias, c.bias);
    // A playing channel must not leak through while the master enable is off.
    write(sound2cnt_l, 0xF080);
    write(sound2cnt_h, 0x8000 | 1750);
    write(soundcnt_l, 0xFF77);
    write(soundcnt_x, 0);
    for (s16 v : run_samples(64)) ASSERT_EQ(v, c.expected) << "bias " << c.bias;
  }
}

TEST_F(Sound, OneFrameYields548Or549StereoFrames) {
  // 280,896 cycles a frame at 512 cycles a sample: 548.625 on average, so 8 frames make 4389.
  u32 total = 0;
  for (int frame = 0; frame < 8; ++frame) {
    u32 left = 280896;
    while (left > 0) {
      // Step like the scheduler does: never past the next sample boundary, in uneven pieces.
      const u32 step = std::min({left, cycles_to_next_sample(*m), 37u + static_cast<u32>(frame)});
      sound_advance(*m, step);
      left -= step;
    }
    std::vector<s16> out;
    const u32 frames = take_samples(*m, out);
    EXPECT_TRUE(frames == 548 || frames == 549) << frames;
    EXPECT_EQ(out.size(), 2u * frames);
    total += frames;
  }
  EXPECT_EQ(total, 4389u);
}

TEST_F(Sound, SquareDutyAndPitch) {
  // Frequency register 1792 adds 0x2000 a sample: one period is 64 samples (512 Hz).
  const u32 expected_high[4] = {8, 16, 32, 48};
  route_right_only(1);
  for (u32 duty = 0; duty < 4; ++duty) {
    write(sound2cnt_l, 0xF000 | (duty << 6));
    write(sound2cnt_h, 0x8000 | 1792);
    const std::vector<s16> out = run_samples(128);
    u32 high = 0;
    for (size_t i = 1; i < out.size(); i += 2) {
      ASSERT_TRUE(out[i] == level(120) || out[i] == level(-120)) << out[i];
      if (out[i] > 0) ++high;
      ASSERT_EQ(out[i], out[(i + 128) % out.size()]) << "period is not 64 samples";
    }
    EXPECT_EQ(high, 2 * expected_high[duty]) << "duty " << duty;
  }
}

TEST_F(Sound, SquareAt2047HoldsItsLevel) {
  route_right_only(0);
  write(sound1cnt_h, 0xF080);
  write(sound1cnt_x, 0x8000 | 2047);
  const std::vector<s16> out = run_samples(300);
  for (size_t i = 1; i < out.size(); i += 2) ASSERT_EQ(out[i], out[1]);
  EXPECT_NE(out[1], 0);
}

TEST_F(Sound, TriggerNeedsAnAudibleEnvelope) {
  struct Case {
    u32 envelope_byte;
    bool enabled;
    u32 volume;
  };
  for (Case c : {Case{0x00, false, 0}, Case{0x07, false, 0}, Case{0x08, true, 0}, Case{0xA0, true, 10}}) {
    write(sound1cnt_h, c.envelope_byte << 8);
    write(sound1cnt_x, 0x8000);
    EXPECT_EQ((active_bits() & 1) != 0, c.enabled) << "envelope byte " << c.envelope_byte;
    if (c.enabled) {
      EXPECT_EQ(m->sound.square[0].volume, c.volume);
    }
    EXPECT_EQ(io_get16(*m, sound1cnt_x) & 0x8000, 0u) << "the trigger bit is never stored";
  }
  // A silent envelope written to a playing channel stops it at once.
  write(sound1cnt_h, 0xF000);
  write(sound1cnt_x, 0x8000);
  write(sound1cnt_h, 0x0000);
  EXPECT_EQ(active_bits() & 1, 0u);
}

TEST_F(Sound, SweepOverflowDisablesEvenWithShiftZero) {
  struct Case {
    u32 shift;
    u32 frequency;
    bool enabled_after;
    u32 frequency_after;
  };
  // Sweep time 1, increasing; the first sweep clock is the third sequencer step.
  for (Case c :
       {Case{0, 1024, false, 1024}, Case{0, 1000, true, 1000}, Case{1, 1024, true, 1536}, Case{1, 1400, false, 1400}}) {
    write(sound1cnt_l, 0x10 | c.shift);
    write(sound1cnt_h, 0xF000);
    write(sound1cnt_x, 0x8000 | c.frequency);
    m->sound.frame_sequencer_step = 0;
    m->sound.frame_sequencer_cycles = 0;
    sound_advance(*m, 2 * sequencer_step);
    ASSERT_EQ(active_bits() & 1, 1u);
    sound_advance(*m, sequencer_step);
    EXPECT_EQ((active_bits() & 1) != 0, c.enabled_after) << "shift " << c.shift << " f " << c.frequency;
    EXPECT_EQ(io_get16(*m, sound1cnt_x) & 0x7FF, c.frequency_after) << "shift " << c.shift;
  }
}

TEST_F(Sound, LengthCounterAndEnvelopeFollowTheSequencer) {
  // Length 63 leaves one 256 Hz clock; without the length enable the channel plays on.
  write(sound2cnt_l, 0xF000 | 63);
  write(sound2cnt_h, 0x8000);
  write(sound4cnt_l, 0xF000 | 63);
  write(sound4cnt_h, 0x8000 | 0x4000);
  sound_advance(*m, sequencer_step);
  EXPECT_EQ(active_bits(), 0b0010u);

  // Decreasing envelope, step time 1: the first 64 Hz clock is the eighth sequencer step.
  write(sound1cnt_h, 0xF100);
  write(sound1cnt_x, 0x8000);
  m->sound.frame_sequencer_step = 0;
  sound_advance(*m, 7 * sequencer_step - m->sound.frame_sequencer_cycles);
  EXPECT_EQ(m->sound.square[0].volume, 15u);
  sound_advance(*m, sequencer_step);
  EXPECT_EQ(m->sound.square[0].volume, 14u);
}

TEST_F(Sound, NoiseRegisterPeriods) {
  // The fastest rate clocks the register 16 times a sample; 16 is coprime with 127 and 32767, so
  // the register first returns to its start after exactly that many samples.
  struct Case {
    u32 control;
    u32 start;
    u32 mask;  // in 7-bit mode the bits above 6 only echo the feedback
    u32 period;
  };
  write(soundcnt_x, 0x80);  // master on: each sample clocks the register as it is made
  for (Case c : {Case{0x0008, 0x7F, 0x7F, 127}, Case{0x0000, 0x7FFF, 0x7FFF, 32767}}) {
    write(sound4cnt_l, 0xF000);
    write(sound4cnt_h, 0x8000 | c.control);
    ASSERT_EQ(m->sound.noise.lfsr, c.start);
    u32 n = 0;
    do {
      sound_advance(*m, cycles_per_sample);
      ++n;
    } while ((m->sound.noise.lfsr & c.mask) != c.start && n < 40000);
    EXPECT_EQ(n, c.period);
  }
}

TEST_F(Sound, WavePlaysTheSelectedBankHighNibbleFirst) {
  // Frequency 1984 advances one 4-bit sample per output sample; the first output is sample 1.
  route_right_only(2);
  write(sound3cnt_l, 0x40);  // bank 1 plays, so these writes fill bank 0
  auto pair = [](u32 k) { return ((2 * k) % 16) << 4 | ((2 * k + 1) % 16); };  // byte k: samples 2k, 2k + 1
  for (u32 k = 0; k < 16; k += 2) write(0x90 + k, pair(k + 1) << 8 | pair(k));
  EXPECT_EQ(m->sound.wave_ram[0], 0x01);
  EXPECT_EQ(m->sound.wave_ram[16], 0x00) << "the playing bank is out of the CPU's reach";

  struct Case {
    u32 mode;   // SOUND3CNT_L
    u32 count;  // samples before the wave repeats
  };
  // Bank 0 holds 0,1,2,...,15,0,1,...; bank 1 is silent (0).
  for (Case c : {Case{0x80, 32}, Case{0x80 | 0x20, 64}, Case{0x80 | 0x20 | 0x40, 64}}) {
    write(sound3cnt_l, c.mode);
    write(sound3cnt_h, 0x2000);  // full volume
    write(sound3cnt_x, 0x8000 | 1984);
    const std::vector<s16> out = run_samples(c.count);
    for (u32 i = 0; i < c.count; ++i) {
      // The other bank holds 0: every nibble reads as -15.
      const bool from_bank0 = c.mode == 0x80 || (c.mode & 0x40 ? (i + 1) % 64 >= 32 : (i + 1) % 64 < 32);
      const s32 n = from_bank0 ? static_cast<s32>((i + 1) % 16) : 0;
      ASSERT_EQ(out[2 * i + 1], level(8 * (2 * n - 15))) << "mode " << c.mode << " sample " << i;
    }
  }
}

TEST_F(Sound, WaveVolumeCodes) {
  route_right_only(2);
  write(sound3cnt_l, 0x40);
  write(0x90, 0x00F0);  // bank 0: first sample 15, second 0
  write(sound3cnt_l, 0x80);
  struct Case {
    u32 volume;
    s32 out;  // for v = 2 x 0 - 15 = -15 (the second nibble)
  };
  for (Case c : {Case{0x0000, 0}, Case{0x2000, -15}, Case{0x4000, -7}, Case{0x6000, -3}, Case{0x8000, -11}}) {
    write(sound3cnt_h, c.volume);
    write(sound3cnt_x, 0x8000 | 1984);
    EXPECT_EQ(run_samples(1)[1], level(8 * c.out)) << "volume " << c.volume;
  }
}

TEST_F(Sound, MixingVolumesRatiosAndFifoLevels) {
  struct Case {
    u32 cnt_l, cnt_h;
    s8 fifo_a, fifo_b;
    s32 left, right;
  };
  // Channel 2 plays +15 (first sample of a 75% duty square).
  for (Case c : {Case{0x0200 | 0x7, 0x0002, 0, 0, 0, 8 * 15}, Case{0x2000 | 0x30, 0x0001, 0, 0, 4 * 15 >> 1, 0},
                 Case{0x2200 | 0x00, 0x0000, 0, 0, 15 >> 2, 15 >> 2}, Case{0x0000, 0x0100 | 0x0004, 100, 0, 0, 400},
                 Case{0x0000, 0x0200, -100, 0, -200, 0}, Case{0x0000, 0x1000 | 0x2000 | 0x0008, 0, 127, 508, 508}}) {
    write(soundcnt_x, 0x80);
    write(soundcnt_l, c.cnt_l);
    write(soundcnt_h, c.cnt_h);
    m->sound.fifo[0].current = c.fifo_a;
    m->sound.fifo[1].current = c.fifo_b;
    write(sound2cnt_l, 0xF0C0);
    write(sound2cnt_h, 0x8000 | 2047);
    m->sound.square[1].phase = 0;
    const std::vector<s16> out = run_samples(1);
    EXPECT_EQ(out[0], level(c.left)) << std::hex << c.cnt_l << " " << c.cnt_h;
    EXPECT_EQ(out[1], level(c.right)) << std::hex << c.cnt_l << " " << c.cnt_h;
  }
}

TEST_F(Sound, FifoKeeps32BytesAndAsksForARefillAt16) {
  // DMA 1 streams words of 0x40 upwards to FIFO A.
  for (u32 i = 0; i < 64; ++i) m->ewram[i] = static_cast<u8>(0x40 + i);
  m->dma[1] = {0x02000000, 0x040000A0, 4, static_cast<u16>(0x8000 | 0x3000 | 0x0400 | 0x0200 | 0x0040)};
  write(soundcnt_h, 0x0800);  // timer 0 drives FIFO A
  for (u32 i = 0; i < 10; ++i) write32(*m, 0x040000A0, 0x03020100u + i * 0x04040404u);
  EXPECT_EQ(m->sound.fifo[0].count, 32u) << "bytes beyond 32 are dropped";

  for (int i = 0; i < 15; ++i) fifo_tick(*m, 0);
  EXPECT_EQ(m->sound.fifo[0].current, 14);
  EXPECT_EQ(m->sound.fifo[0].count, 17u) << "no refill above 16 bytes";
  fifo_tick(*m, 1);  // timer 1 does not drive FIFO A
  EXPECT_EQ(m->sound.fifo[0].count, 17u);
  fifo_tick(*m, 0);
  EXPECT_EQ(m->sound.fifo[0].count, 32u) << "16 left: the DMA adds four words";
  for (int i = 0; i < 16; ++i) fifo_tick(*m, 0);
  EXPECT_EQ(m->sound.fifo[0].current, 31) << "the ring keeps its order across the refill";
  fifo_tick(*m, 0);
  EXPECT_EQ(m->sound.fifo[0].current, 0x40);

  // SOUNDCNT_H bit 11 empties FIFO A and is not stored.
  write(soundcnt_h, 0x0800 | 0x0004);
  EXPECT_EQ(m->sound.fifo[0].count, 0u);
  EXPECT_EQ(m->sound.fifo[0].current, 0);
  EXPECT_EQ(io_get16(*m, soundcnt_h), 0x0004u);
}

TEST_F(Sound, EmptyFifoRepeatsItsLastSample) {
  write(soundcnt_h, 0x4000);  // FIFO B on timer 1
  write16(*m, 0x040000A4, 0x8105);
  fifo_tick(*m, 1);
  fifo_tick(*m, 1);
  fifo_tick(*m, 1);
  EXPECT_EQ(m->sound.fifo[1].current, static_cast<s8>(0x81));
  EXPECT_EQ(m->sound.fifo[1].count, 0u);
}

TEST_F(Sound, MasterOffDisablesChannelsButKeepsRegisters) {
  write(soundcnt_x, 0x80);
  write(sound2cnt_l, 0xF000);
  write(sound2cnt_h, 0x8000 | 1000);
  write(sound3cnt_l, 0x80);
  write(sound3cnt_x, 0x8000);
  EXPECT_EQ(io_read16(*m, soundcnt_x), 0x80u | 0b0110u);
  write(soundcnt_x, 0);
  EXPECT_EQ(io_read16(*m, soundcnt_x), 0u);
  EXPECT_EQ(io_get16(*m, sound2cnt_h), 1000u);
}

// With the master enable off samples are owed and made together; the channels must still move on as
// they do in samples made one at a time (the reference: master on, no channel started, so its
// samples are the bias level too), so that sound switched on later starts where it would have.
TEST(SoundMasterOff, ManySamplesAtOnceMoveTheChannelsAsSamplesOneByOne) {
  struct Case {
    const char* name;
    u32 noise_control;  // before the run
    u32 noise_switch;   // written after the first 100 samples (a backlog of clocks meets a short period)
    u32 wave_mode;
  };
  for (Case c : {Case{"long noise, 32-sample wave", 0x0000, 0x0000, 0x0080},
                 Case{"short noise, 64-sample wave", 0x0035, 0x0035, 0x00A0},
                 Case{"slow noise, then fast", 0x00F7, 0x0001, 0x00E0},
                 Case{"slow short noise, then fast short", 0x00FF, 0x0008, 0x00C0}}) {
    std::unique_ptr<Machine> one_by_one = Machine::create({}, {});
    std::unique_ptr<Machine> at_once = Machine::create({}, {});
    for (Machine* m : {one_by_one.get(), at_once.get()}) {
      io_write16(*m, soundbias, 0x1C0);
      io_write16(*m, sound1cnt_x, 1234);
      io_write16(*m, sound2cnt_h, 77);
      io_write16(*m, sound3cnt_l, c.wave_mode);
      io_write16(*m, sound3cnt_x, 1999);
      io_write16(*m, sound4cnt_h, c.noise_control);
    }
    io_write16(*one_by_one, soundcnt_x, 0x80);
    io_write16(*at_once, soundcnt_x, 0);
    for (int i = 0; i < 100; ++i) sound_advance(*one_by_one, cycles_per_sample);
    sound_advance(*at_once, 100 * cycles_per_sample);
    for (Machine* m : {one_by_one.get(), at_once.get()}) io_write16(*m, sound4cnt_h, c.noise_switch);
    for (int i = 0; i < 1500; ++i) sound_advance(*one_by_one, cycles_per_sample);
    sound_advance(*at_once, 1500 * cycles_per_sample - 7);
    sound_advance(*at_once, 7);
    std::vector<s16> out_a;
    std::vector<s16> out_b;
    EXPECT_EQ(take_samples(*one_by_one, out_a), 1600u) << c.name;
    take_samples(*at_once, out_b);  // makes the samples still owed
    EXPECT_EQ(out_a, out_b) << c.name;
    EXPECT_EQ(out_b.front(), (0x1C0 - 512) * 48) << c.name;
    const SoundState& a = one_by_one->sound;
    const SoundState& b = at_once->sound;
    EXPECT_EQ(a.square[0].phase, b.square[0].phase) << c.name;
    EXPECT_EQ(a.square[1].phase, b.square[1].phase) << c.name;
    EXPECT_EQ(a.wave.phase, b.wave.phase) << c.name;
    EXPECT_EQ(a.noise.lfsr, b.noise.lfsr) << c.name;
    EXPECT_EQ(a.noise.cycles, b.noise.cycles) << c.name;
  }
}

TEST_F(Sound, UndrainedBufferKeepsTheNewestHalfSecond) {
  write(soundbias, 0);
  sound_advance(*m, 20000 * cycles_per_sample);
  write(soundbias, 0x200);
  sound_advance(*m, 10 * cycles_per_sample);
  std::vector<s16> out{1, 2};  // take_samples appends
  EXPECT_EQ(take_samples(*m, out), 16384u);
  ASSERT_EQ(out.size(), 2u + 32768u);
  EXPECT_EQ(out[2], -24576);
  EXPECT_EQ(out[out.size() - 21], -24576);
  EXPECT_EQ(out[out.size() - 20], 0);
  EXPECT_EQ(out.back(), 0);
  std::vector<s16> again;
  EXPECT_EQ(take_samples(*m, again), 0u);
}

// The noise register clocked many times at once (the long mode steps along its cycle of values) as
// one clock after another does it.
TEST(NoiseRegister, ManyClocksAtOnceAsOneByOne) {
  const auto one_by_one = [](u32 lfsr, u32 clocks, bool short_mode) {
    for (u32 i = 0; i < clocks; ++i) {
      const u32 b = (lfsr ^ (lfsr >> 1)) & 1;
      lfsr = (lfsr >> 1) | (b << 14);
      if (short_mode) lfsr = (lfsr & ~0x40u) | (b << 6);
    }
    return lfsr;
  };
  for (bool short_mode : {false, true}) {
    for (u32 start : {0x7FFFu, 0x7Fu, 0x1234u, 0x0001u, 0x4000u, 0x5555u}) {
      for (u32 clocks : {0u, 1u, 13u, 14u, 15u, 100u, 511u, 512u, 32766u, 32767u, 40000u, 100000u}) {
        u32 lfsr = start;
        clock_noise_register(lfsr, clocks, short_mode);
        EXPECT_EQ(lfsr, one_by_one(start, clocks, short_mode))
            << (short_mode ? "short" : "long") << " mode from " << start << ", " << clocks << " clocks";
      }
    }
  }
}

}  // namespace
}  // namespace quillmere
