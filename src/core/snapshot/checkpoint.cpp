#include "core/snapshot/checkpoint.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#include "core/memory/bus.h"

namespace quillmere {

// The machine's state as plain copies, under the Machine's own field names so that one function
// copies either way. Left out: the configuration (ROM, BIOS, paths, widescreen margin), the battery
// file's status, what is derived from the copied fields (cost tables and pages, rebuilt when the wait
// states differ), the run cache (it compares RAM code before use), the drawing scratch lines and the
// widescreen picture, which a frame draws afresh, and the samples already taken out of the ring.
struct Checkpoint::State {
  // Restored block by block.
  decltype(Machine::ewram) ewram;
  decltype(Machine::iwram) iwram;
  decltype(Machine::vram) vram;
  decltype(Machine::save_mem) save_mem;
  // Copied whole both ways.
  decltype(Machine::io) io;
  decltype(Machine::palette) palette;
  decltype(Machine::oam) oam;
  decltype(Machine::eeprom_size) eeprom_size;
  decltype(Machine::eeprom_bits) eeprom_bits;
  decltype(Machine::eeprom_bit_count) eeprom_bit_count;
  decltype(Machine::eeprom_read_addr) eeprom_read_addr;
  decltype(Machine::eeprom_read_bit) eeprom_read_bit;
  decltype(Machine::save_dirty) save_dirty;
  decltype(Machine::dirty_frames) dirty_frames;
  decltype(Machine::cpu) cpu;
  decltype(Machine::halted) halted;
  decltype(Machine::bios_latch) bios_latch;
  decltype(Machine::open_bus) open_bus;
  decltype(Machine::wait_n) wait_n;
  decltype(Machine::wait_s) wait_s;
  decltype(Machine::keys) keys;
  decltype(Machine::dma) dma;
  decltype(Machine::timer) timer;
  decltype(Machine::line_cycle) line_cycle;
  decltype(Machine::vcount) vcount;
  decltype(Machine::in_hblank) in_hblank;
  decltype(Machine::affine_ref) affine_ref;
  decltype(Machine::frame_buffer) frame_buffer;
  decltype(Machine::sound) sound;
  decltype(Machine::sample_start) sample_start;
  decltype(Machine::sample_count) sample_count;
  decltype(Machine::silent_samples) silent_samples;
  decltype(Machine::frame_ready) frame_ready;
  decltype(Machine::frame_count) frame_count;
  decltype(Machine::timer_overflows) timer_overflows;
  decltype(Machine::timer_lag) timer_lag;
  decltype(Machine::timer_left) timer_left;
  decltype(Machine::dma_running) dma_running;
  decltype(Machine::batch_cycles) batch_cycles;
  decltype(Machine::batch_budget) batch_budget;
  decltype(Machine::spin) spin;
  decltype(Machine::oam_changed) oam_changed;
  decltype(Machine::sprite_rows) sprite_rows;
  decltype(Machine::room_active) room_active;
  decltype(Machine::primary_layer) primary_layer;
  decltype(Machine::room_view) room_view;
  // Only the samples not yet taken, where the ring holds them.
  decltype(Machine::sample_buffer) sample_buffer;
};

namespace {

// Byte for byte, padding included, as the machine comparisons of the tests look at it.
template <class T>
void copy_field(T& to, const T& from) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(&to, &from, sizeof to);
}

// Everything but the marked RAM and the sample ring; To and From are Machine and State either way.
template <class To, class From>
void copy_small_state(To& to, const From& from) {
  copy_field(to.io, from.io);
  copy_field(to.palette, from.palette);
  copy_field(to.oam, from.oam);
  copy_field(to.eeprom_size, from.eeprom_size);
  copy_field(to.eeprom_bits, from.eeprom_bits);
  copy_field(to.eeprom_bit_count, from.eeprom_bit_count);
  copy_field(to.eeprom_read_addr, from.eeprom_read_addr);
  copy_field(to.eeprom_read_bit, from.eeprom_read_bit);
  copy_field(to.save_dirty, from.save_dirty);
  copy_field(to.dirty_frames, from.dirty_frames);
  copy_field(to.cpu, from.cpu);
  copy_field(to.halted, from.halted);
  copy_field(to.bios_latch, from.bios_latch);
  copy_field(to.open_bus, from.open_bus);
  copy_field(to.wait_n, from.wait_n);
  copy_field(to.wait_s, from.wait_s);
  copy_field(to.keys, from.keys);
  copy_field(to.dma, from.dma);
  copy_field(to.timer, from.timer);
  copy_field(to.line_cycle, from.line_cycle);
  copy_field(to.vcount, from.vcount);
  copy_field(to.in_hblank, from.in_hblank);
  copy_field(to.affine_ref, from.affine_ref);
  copy_field(to.frame_buffer, from.frame_buffer);
  copy_field(to.sound, from.sound);
  copy_field(to.sample_start, from.sample_start);
  copy_field(to.sample_count, from.sample_count);
  copy_field(to.silent_samples, from.silent_samples);
  copy_field(to.frame_ready, from.frame_ready);
  copy_field(to.frame_count, from.frame_count);
  copy_field(to.timer_overflows, from.timer_overflows);
  copy_field(to.timer_lag, from.timer_lag);
  copy_field(to.timer_left, from.timer_left);
  copy_field(to.dma_running, from.dma_running);
  copy_field(to.batch_cycles, from.batch_cycles);
  copy_field(to.batch_budget, from.batch_budget);
  copy_field(to.spin, from.spin);
  copy_field(to.oam_changed, from.oam_changed);
  copy_field(to.sprite_rows, from.sprite_rows);
  copy_field(to.room_active, from.room_active);
  copy_field(to.primary_layer, from.primary_layer);
  copy_field(to.room_view, from.room_view);
}

// The samples from `start` on, `count` values of the ring, wrapping at its end.
void copy_pending_samples(s16* to, const s16* from, u32 start, u32 count) {
  const u32 first = std::min(count, sample_buffer_capacity - start);
  std::memcpy(to + start, from + start, first * sizeof(s16));
  std::memcpy(to, from, (count - first) * sizeof(s16));
}

// One RAM area whose stores leave marks, and its copy.
struct MarkedArea {
  u8* live;
  u8* saved;
  u32 size;
  u32 first_mark;
};

constexpr u64 all_unwritten = mark_unwritten * 0x0101010101010101ull;

// Copies the blocks whose mark says they were written from one side to the other, eight marks at a
// time, and marks every block unwritten again: both sides are then the same.
void copy_written_blocks(u8* to, const u8* from, u8* marks, u32 size) {
  for (u32 group = 0; group < size >> store_mark_shift; group += 8) {
    u64 eight;
    std::memcpy(&eight, marks + group, 8);
    if ((eight & all_unwritten) == all_unwritten) continue;
    for (u32 block = group; block < group + 8; ++block) {
      if (marks[block] & mark_unwritten) continue;
      const u32 at = block << store_mark_shift;
      std::memcpy(to + at, from + at, store_block_size);
    }
    eight |= all_unwritten;
    std::memcpy(marks + group, &eight, 8);
  }
}

// Tickets tell every synchronisation of every checkpoint of the process apart, so that none mistakes
// marks left for another (or for itself on another machine) for its own.
std::atomic<u64> last_ticket{0};

}  // namespace

Checkpoint::Checkpoint() = default;
Checkpoint::~Checkpoint() = default;

// Between two calls on the same machine with nothing in between that leaves no marks, the marked RAM
// and the copy differ only in the blocks marked written, so only those are copied.
void Checkpoint::sync_marked_ram(Machine& m, bool into_machine) {
  State& s = *state_;
  const MarkedArea areas[] = {
      {m.ewram, s.ewram, ewram_size, marks_ewram},
      {m.iwram, s.iwram, iwram_size, marks_iwram},
      {m.vram, s.vram, vram_size, marks_vram},
      {m.save_mem, s.save_mem, save_mem_size, marks_save},
  };
  const bool marks_are_ours = ticket_ != 0 && m.store_watch == ticket_;
  for (const MarkedArea& a : areas) {
    u8* to = into_machine ? a.live : a.saved;
    const u8* from = into_machine ? a.saved : a.live;
    if (marks_are_ours) {
      copy_written_blocks(to, from, m.store_marks + a.first_mark, a.size);
    } else {
      std::memcpy(to, from, a.size);
    }
  }
  if (!marks_are_ours) {
    for (u32 i = 0; i < marks_none; ++i) m.store_marks[i] |= mark_unwritten;
  }
  // RAM written behind the marks' back: decoded code there is compared again before it runs.
  if (into_machine) note_code_may_change(m);
  ticket_ = ++last_ticket;
  m.store_watch = ticket_;
}

void Checkpoint::take(Machine& m) {
  if (!state_) state_ = std::make_unique<State>();
  State& s = *state_;
  sync_marked_ram(m, false);
  copy_small_state(s, m);
  copy_pending_samples(s.sample_buffer, m.sample_buffer, m.sample_start, m.sample_count);
  taken_ = true;
}

bool Checkpoint::restore(Machine& m) {
  if (!taken_) return false;
  const State& s = *state_;
  const bool same_waits =
      std::memcmp(m.wait_n, s.wait_n, sizeof s.wait_n) == 0 && std::memcmp(m.wait_s, s.wait_s, sizeof s.wait_s) == 0;
  sync_marked_ram(m, true);
  copy_small_state(m, s);
  copy_pending_samples(m.sample_buffer, s.sample_buffer, s.sample_start, s.sample_count);
  if (!same_waits) refresh_access_costs(m);
  return true;
}

void run_frame_without_battery_writes(Machine& m) {
  // run_frame itself never writes the file; only the caller does after a real frame, when
  // battery_write_due says so, and nobody asks after a frame run ahead.
  m.run_frame();
}

}  // namespace quillmere
