// The whole emulated GBA as one flat record. Every unit (bus, CPU, frame loop, timers, picture,
// sound, BIOS, save) is a set of free functions over it; nothing here owns a device object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/cpu/run_cache.h"
#include "core/memory/store_marks.h"
#include "core/output_format.h"
#include "core/picture/picture_state.h"
#include "core/sound/sound_state.h"

namespace quillmere {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

inline constexpr u32 bios_size = 0x4000;
inline constexpr u32 ewram_size = 0x40000;
inline constexpr u32 iwram_size = 0x8000;
inline constexpr u32 io_size = 0x400;
inline constexpr u32 palette_size = 0x400;
inline constexpr u32 vram_size = 0x18000;
inline constexpr u32 oam_size = 0x400;
inline constexpr u32 save_mem_size = 0x8000;

// CPSR bits.
inline constexpr u32 flag_n = 1u << 31;
inline constexpr u32 flag_z = 1u << 30;
inline constexpr u32 flag_c = 1u << 29;
inline constexpr u32 flag_v = 1u << 28;
inline constexpr u32 flag_i = 1u << 7;
inline constexpr u32 flag_f = 1u << 6;
inline constexpr u32 flag_t = 1u << 5;

// Processor modes.
inline constexpr u32 mode_user = 0x10;
inline constexpr u32 mode_fiq = 0x11;
inline constexpr u32 mode_irq = 0x12;
inline constexpr u32 mode_svc = 0x13;
inline constexpr u32 mode_abort = 0x17;
inline constexpr u32 mode_undef = 0x1B;
inline constexpr u32 mode_system = 0x1F;

// N, Z, C and V while the interpreter runs, held apart from cpsr so that an instruction sets them with
// a few plain stores: N is bit 31 of n, Z is set when z is 0 (an instruction stores its result in
// both), C and V are 0 or 1. Whenever control leaves the interpreter, cpsr carries them again.
struct CpuFlags {
  u32 n;
  u8 c;
  u8 v;
  bool apart;  // the interpreter is running: these fields, not cpsr's bits 28-31, are the flags
  u32 z;       // not next to n: two stores of one register stay two plain stores
};

// Register file of the ARM7TDMI.
struct Cpu {
  u32 r[16];
  u32 cpsr;
  u32 bank_sp[6];  // 0 User/System, 1 FIQ, 2 IRQ, 3 Supervisor, 4 Abort, 5 Undefined
  u32 bank_lr[6];
  u32 spsr[6];  // entry 0 unused (modes without an SPSR)
  u32 fiq_r8_12[5];
  u32 usr_r8_12[5];
  u32 exec_pc;      // the executing instruction; between steps the next one
  u32 next_pc;      // where exec_pc goes when the step ends (branch_to sets it)
  bool branched;    // the executing instruction set exec_pc itself
  bool intr_wait;   // an IntrWait of the built-in BIOS is pending
  u32 step_cycles;  // cycles of the current step; the frame loop reads it
  CpuFlags flags;
};

// A short Thumb loop watched for spinning inside a batch (cpu/spin.cpp): where it was last seen.
struct SpinWatch {
  u32 branch_pc;    // its backward branch; odd: none is watched
  bool pure;        // its body only computes and loads
  bool clock_read;  // a timer's counter was read since the last pass
  u8 c;
  u8 v;
  u32 n;
  u32 z;
  u32 cycles_at;  // batch_cycles at the last pass
  u32 r[15];
};

struct DmaChannel {
  u32 src;
  u32 dst;
  u32 count;
  u16 control;
};

struct Timer {
  u16 counter;
  u16 reload;
  u16 control;
  u32 prescale_remainder;
};

// One entry of the bus's direct-access table: offset = address & mask; an access of the given kind is
// a plain load or store at data + offset when offset < its limit (0: always the full path). 32 bytes,
// so that finding an address's entry is a shift.
struct alignas(32) FastPage {
  u8* data;
  u32 mask;
  u32 read_limit;    // reads of every width
  u32 write_limit;   // 16- and 32-bit writes
  u32 write8_limit;  // 8-bit writes
  u16 cost16;        // costs of the region (bits 24-27), copied from the tables below
  u16 cost32;
  u32 marks;  // where the page's blocks start in Machine::store_marks (memory/store_marks.h)
};

// Outcome of Machine::load_snapshot: on failure, the message to show the user.
struct SnapshotLoad {
  bool ok = false;
  std::string message;
};

struct Machine {
  Machine() = default;
  // The direct-access pages point into the record itself: a copy would read the original's memory.
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  bool verbose = false;
  std::vector<u8> rom;
  std::filesystem::path save_path;
  alignas(4) u8 bios[bios_size];
  alignas(4) u8 ewram[ewram_size];
  alignas(4) u8 iwram[iwram_size];
  alignas(4) u8 io[io_size];
  alignas(4) u8 palette[palette_size];
  alignas(4) u8 vram[vram_size];
  alignas(4) u8 oam[oam_size];
  alignas(4) u8 save_mem[save_mem_size];
  bool has_eeprom;
  u32 eeprom_size;
  u8 eeprom_bits[81];  // EEPROM command bit buffer
  u32 eeprom_bit_count;
  u32 eeprom_read_addr;
  u32 eeprom_read_bit;
  bool bios_installed;
  bool boot_bios;
  bool save_dirty;
  u32 dirty_frames;
  // Set while writes of the battery file fail (one warning per such streak), with the latest reason.
  bool save_write_failing = false;
  std::string save_write_error;
  Cpu cpu;
  bool halted;
  u32 bios_latch;
  u32 open_bus;
  u32 wait_n[16];
  u32 wait_s[16];
  // Derived from wait_n/wait_s by decode_waitcnt so that each access costs one table lookup.
  u32 cost16[16];        // 8/16-bit data access
  u32 cost32[16];        // 32-bit data access
  u32 cost_fetch32[16];  // ARM fetch: wait_s, doubled on 16-bit buses
  // Direct-access view of the map per top address byte (bus.cpp, build_fast_pages): accesses that
  // fall inside a page's limits are plain array accesses; everything else takes the full path.
  FastPage pages[256];
  u32 keys;
  DmaChannel dma[4];
  Timer timer[4];
  u32 line_cycle;
  u32 vcount;
  bool in_hblank;
  s32 affine_ref[4];  // internal BG2X, BG3X, BG2Y, BG3Y
  u16 frame_buffer[screen_width * screen_height];
  // Sound unit: channel, FIFO and clock state, and the pending output. sample_buffer is a ring of
  // sample_count values from sample_start (stereo frames, left first); take_samples drains it.
  SoundState sound;
  s16 sample_buffer[sample_buffer_capacity];
  u32 sample_start;
  u32 sample_count;
  // Samples due while the master enable is off, made together by sound_settle before anything they
  // depend on changes and before anyone looks (sound_generate.cpp). 0 between frames.
  u32 silent_samples;
  bool frame_ready;
  u64 frame_count;
  // Scheduler, DMA and built-in BIOS.
  u64 timer_overflows[4];  // overflows per timer since reset; timers 0 and 1 feed the sound FIFOs once each
  // Inside the frame loop running timers count lazily (timers.cpp): timer_lag is the cycles they
  // have not counted yet, timer_left the cycles from now until the first of them overflows
  // (0xFFFFFFFF: none runs). Between frames timer_lag is 0.
  u32 timer_lag;
  u32 timer_left;
  u8 dma_running;               // channels inside a transfer: a nested start of the same channel waits
  std::vector<u8> bios_buffer;  // decompression output, kept so that later calls reuse its storage
  // Batched execution (frame_loop.cpp): cycles of the instructions run since the timers, the sound unit
  // and the line timing last saw time, and the total at which the batch hands them over. Both are 0
  // between batches.
  u32 batch_cycles;
  u32 batch_budget;
  SpinWatch spin;
  RunCache runs;  // decoded code for the batched interpreter (cpu/runs.cpp); not state
  // What a store must look at before it writes (memory/store_marks.h); not state.
  u8 store_marks[store_marks_size];
  // The ticket of the checkpoint take or restore whose "unwritten" marks stand (snapshot/checkpoint.cpp);
  // 0 after writes no mark follows (a snapshot load, a reset). Not state.
  u64 store_watch;

  // Picture unit: widescreen picture, line buffers and the room view of the side columns.
  s32 wide_margin;              // extra columns per side, 0..max_wide_margin
  std::vector<u16> wide_frame;  // (240 + 2 x wide_margin) x 160 while wide_margin is not 0
  LayerLine bg_line[4];
  u16 bitmap_color[max_line_width];  // colours of the direct-colour bitmap modes 3 and 5 (opaque per bg_line[2])
  SpriteLine obj_line;
  SpriteRows sprite_rows;
  // Set by everything that writes OAM (the bus's 16- and 32-bit stores, which DMA and the BIOS calls
  // use too, RegisterRamReset, reset and snapshot loads); the sprite unit rebuilds its rows and clears
  // it. Not part of a snapshot.
  bool oam_changed;
  bool room_active;
  s32 primary_layer;  // -1: no background limits the side columns
  RoomView room_view[4];
  // Clamps to 0..22 and resizes wide_frame only when the margin changes.
  void set_wide_margin(int columns);

  // Creates a machine from the ROM bytes and the battery save path, then resets it.
  static std::unique_ptr<Machine> create(std::vector<u8> rom_bytes, std::filesystem::path battery_path);
  // Power-on state.
  void reset();
  // Writes the battery file when the game changed its save memory since the last write.
  void flush_save();
  // A second of frames has passed since the game changed its save: time to call flush_save. Stays
  // true after a failed write, so the caller retries after every frame.
  bool battery_write_due() const;
  // Runs until line 160 begins; then counts the frame and the frames the battery has been waiting
  // for its write. Never touches a file.
  void run_frame();
  // The pressed buttons (bit set = pressed, bits 0-9), checked against the keypad interrupt.
  void set_keys(u32 mask);
  // Takes a BIOS dump of exactly 16384 bytes into the BIOS area; any other size changes nothing.
  void install_bios(std::span<const u8> bytes);
  // One diagnostic line: pc, cpsr, registers, line, interrupt state, frame.
  std::string status_line() const;
  // The complete emulated state as one blob (snapshot.cpp); rewind takes one every other frame.
  std::vector<u8> save_snapshot() const;
  // The same blob written over `blob`, reusing its storage (rewind captures every other frame).
  void save_snapshot_into(std::vector<u8>& blob) const;
  // Restores a blob from save_snapshot, all or nothing: on failure the machine is left exactly as it
  // was. Converts between the built-in and a real BIOS where the saved moment allows it.
  SnapshotLoad load_snapshot(std::span<const u8> blob);
  // Whether load_snapshot would take the blob, leaving this machine as it is (an import is tried
  // before it is accepted).
  SnapshotLoad check_snapshot(std::span<const u8> blob) const;
};

}  // namespace quillmere
