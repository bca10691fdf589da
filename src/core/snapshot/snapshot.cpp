// Saving and restoring the whole machine as one blob. The layout is walked by a single function for
// both directions, so the writer and the reader cannot drift apart. Loading parses into a scratch
// machine and touches the live one only after every check has passed.
#include "core/snapshot/snapshot.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/dma.h"
#include "core/memory/bus.h"
#include "core/picture/widescreen.h"
#include "core/snapshot/snapshot_internal.h"
#include "core/sound/sound.h"
#include "core/timers.h"
#include "core/units.h"

namespace quillmere {

namespace {

// Appends fields little-endian. The buffer is reserved at the full blob size, so no append reallocates.
class BlobWriter {
 public:
  explicit BlobWriter(std::vector<u8>& out) : out_(out) {}

  void bytes(const u8* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }
  void pad(std::size_t n) { out_.insert(out_.end(), n, u8{0}); }
  template <class T>
  void b8(const T& v) {
    out_.push_back(static_cast<u8>(v));
  }
  template <class T>
  void b16(const T& v) {
    put(static_cast<u64>(v), 2);
  }
  template <class T>
  void b32(const T& v) {
    put(static_cast<u64>(static_cast<u32>(v)), 4);
  }
  template <class T>
  void b64(const T& v) {
    put(static_cast<u64>(v), 8);
  }
  void halfwords(const u16* p, std::size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
      bytes(reinterpret_cast<const u8*>(p), 2 * n);
    } else {
      for (std::size_t i = 0; i < n; ++i) b16(p[i]);
    }
  }
  // A sound FIFO record: always the current 44-byte form.
  std::size_t fifo_record_size() const { return 44; }

 private:
  void put(u64 v, int n) {
    u8 b[8];
    for (int i = 0; i < n; ++i) b[i] = static_cast<u8>(v >> (8 * i));
    bytes(b, static_cast<std::size_t>(n));
  }
  std::vector<u8>& out_;
};

// Reads fields little-endian. A field that does not fit marks the blob truncated and leaves its
// target alone; the caller checks `truncated` once at the end.
class BlobReader {
 public:
  BlobReader(std::span<const u8> data, bool old_fifo_records) : data_(data), old_fifo_records_(old_fifo_records) {}

  bool truncated = false;
  std::size_t remaining() const { return data_.size() - pos_; }

  void bytes(u8* p, std::size_t n) {
    if (const u8* src = take(n)) std::memcpy(p, src, n);
  }
  void pad(std::size_t n) { take(n); }
  template <class T>
  void b8(T& v) {
    if (const u8* p = take(1)) v = static_cast<T>(p[0]);
  }
  template <class T>
  void b16(T& v) {
    if (const u8* p = take(2)) v = static_cast<T>(get(p, 2));
  }
  template <class T>
  void b32(T& v) {
    if (const u8* p = take(4)) v = static_cast<T>(static_cast<u32>(get(p, 4)));
  }
  template <class T>
  void b64(T& v) {
    if (const u8* p = take(8)) v = static_cast<T>(get(p, 8));
  }
  void halfwords(u16* p, std::size_t n) {
    const u8* src = take(2 * n);
    if (!src) return;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, src, 2 * n);
    } else {
      for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<u16>(get(src + 2 * i, 2));
    }
  }
  // The older build stored each FIFO record in 88 bytes with the same first 41 bytes; the rest is
  // dropped.
  std::size_t fifo_record_size() const { return old_fifo_records_ ? 88 : 44; }

 private:
  const u8* take(std::size_t n) {
    if (truncated || remaining() < n) {
      truncated = true;
      return nullptr;
    }
    const u8* p = data_.data() + pos_;
    pos_ += n;
    return p;
  }
  static u64 get(const u8* p, int n) {
    u64 v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
  }
  std::span<const u8> data_;
  std::size_t pos_ = 0;
  bool old_fifo_records_;
};

// Blocks 37-44: the sound unit's records at their fixed offsets; reserved bytes are written as 0.
template <class Io, class Sound>
void walk_sound(Io& io, Sound& s) {
  for (auto& c : s.square) {  // 56 bytes each
    io.b8(c.enabled);
    io.pad(11);
    io.b32(c.phase);
    io.b32(c.length);
    io.b8(c.length_enable);
    io.pad(3);
    io.b32(c.volume);
    io.pad(4);
    io.b32(c.envelope_timer);
    io.pad(4);
    io.b32(c.sweep_period);
    io.pad(4);
    io.b32(c.sweep_timer);
    io.pad(4);
  }
  io.b8(s.wave.enabled);  // 20 bytes
  io.pad(7);
  io.b32(s.wave.phase);
  io.b32(s.wave.length);
  io.b8(s.wave.length_enable);
  io.pad(3);
  io.bytes(s.wave_ram, sizeof s.wave_ram);
  io.b8(s.noise.enabled);  // 36 bytes
  io.pad(3);
  io.b32(s.noise.lfsr);
  io.b32(s.noise.length);
  io.b32(s.noise.volume);
  io.pad(4);
  io.b32(s.noise.envelope_timer);
  io.b8(s.noise.length_enable);
  io.pad(7);
  io.b32(s.noise.cycles);
  for (auto& f : s.fifo) {
    using Byte = std::conditional_t<std::is_const_v<std::remove_reference_t<decltype(f)>>, const u8, u8>;
    io.bytes(reinterpret_cast<Byte*>(f.ring), sizeof f.ring);
    io.b32(f.read_pos);
    io.b32(f.count);
    io.b8(f.current);
    io.pad(io.fifo_record_size() - 41);
  }
  io.b32(s.sample_cycles);
  io.b32(s.frame_sequencer_cycles);
  io.b32(s.frame_sequencer_step);
}

// Blocks 5-49, in blob order. M is Machine (loading) or const Machine (saving).
template <class Io, class M>
void walk_state(Io& io, M& m) {
  io.bytes(m.ewram, sizeof m.ewram);
  io.bytes(m.iwram, sizeof m.iwram);
  io.bytes(m.io, sizeof m.io);
  io.bytes(m.palette, sizeof m.palette);
  io.bytes(m.vram, sizeof m.vram);
  io.bytes(m.oam, sizeof m.oam);
  io.bytes(m.save_mem, sizeof m.save_mem);
  io.b8(m.save_dirty);
  auto& c = m.cpu;
  for (auto& v : c.r) io.b32(v);
  io.b32(c.cpsr);
  for (auto& v : c.bank_sp) io.b32(v);
  for (auto& v : c.bank_lr) io.b32(v);
  for (auto& v : c.spsr) io.b32(v);
  for (auto& v : c.fiq_r8_12) io.b32(v);
  for (auto& v : c.usr_r8_12) io.b32(v);
  io.b32(c.exec_pc);
  io.b8(m.halted);
  io.b8(c.intr_wait);
  io.b32(m.bios_latch);
  io.b32(m.open_bus);
  for (auto& v : m.wait_n) io.b32(v);
  for (auto& v : m.wait_s) io.b32(v);
  io.b16(m.keys);
  for (auto& d : m.dma) {
    io.b32(d.src);
    io.b32(d.dst);
    io.b32(d.count);
    io.b16(d.control);
    io.pad(2);
  }
  for (auto& t : m.timer) {
    io.b16(t.counter);
    io.b16(t.reload);
    io.b16(t.control);
    io.pad(2);
    io.b32(t.prescale_remainder);
  }
  io.b32(m.line_cycle);
  io.b32(m.vcount);
  io.b8(m.in_hblank);
  for (auto& v : m.affine_ref) io.b32(v);  // BG2X, BG3X, then BG2Y, BG3Y
  io.halfwords(m.frame_buffer, std::size(m.frame_buffer));
  io.b64(m.frame_count);
  walk_sound(io, m.sound);
  io.b32(m.eeprom_size);
  io.bytes(m.eeprom_bits, sizeof m.eeprom_bits);
  io.b32(m.eeprom_bit_count);
  io.b32(m.eeprom_read_addr);
  io.b32(m.eeprom_read_bit);
}

u32 header_word(std::span<const u8> blob, std::size_t at) {
  return static_cast<u32>(blob[at]) | static_cast<u32>(blob[at + 1]) << 8 | static_cast<u32>(blob[at + 2]) << 16 |
         static_cast<u32>(blob[at + 3]) << 24;
}

// A blob may come from a damaged file. Values that index arrays or bound loops are brought into the
// ranges the machine itself keeps them in; a blob the machine wrote passes through unchanged.
void keep_in_range(Machine& s) {
  s.eeprom_size = s.eeprom_size == 512 ? 512 : 8192;
  for (u8& bit : s.eeprom_bits) bit &= 1;
  // Envelope volumes are 0-15 and length counters at most 256: the mixer's sums and the length
  // clock's decrement are sized for that.
  for (SquareChannel& c : s.sound.square) {
    c.volume = std::min<u32>(c.volume, 15);
    c.length = std::clamp<s32>(c.length, 0, 256);
  }
  s.sound.wave.length = std::clamp<s32>(s.sound.wave.length, 0, 256);
  s.sound.noise.volume = std::min<u32>(s.sound.noise.volume, 15);
  s.sound.noise.length = std::clamp<s32>(s.sound.noise.length, 0, 256);
  for (SoundFifo& f : s.sound.fifo) {
    f.read_pos %= 32;
    f.count = std::min<u32>(f.count, 32);
  }
  s.sound.sample_cycles %= cycles_per_sample;
  s.sound.frame_sequencer_cycles %= 32768;
  for (int ch = 0; ch < 4; ++ch) s.dma[ch].count = std::min<u32>(s.dma[ch].count, ch == 3 ? 0x10000 : 0x4000);
  // Access costs bound how many cycles one step can take: WAITCNT never asks for more than 9.
  for (u32 r = 0; r < 16; ++r) {
    s.wait_n[r] = std::clamp<u32>(s.wait_n[r], 1, 9);
    s.wait_s[r] = std::clamp<u32>(s.wait_s[r], 1, 9);
  }
  for (Timer& t : s.timer) t.prescale_remainder &= 1023;
  s.keys &= 0x3FF;
  // Instruction fetches read whole, aligned opcodes from their page.
  s.cpu.exec_pc &= (s.cpu.cpsr & flag_t) ? ~1u : ~3u;
  s.line_cycle %= 1232;
  s.vcount %= 228;
  // The reference points are 28-bit signed values; a line's affine sums are sized for that.
  for (s32& v : s.affine_ref) v = static_cast<s32>(static_cast<u32>(v) << 4) >> 4;
}

// Copies the parsed state into the live machine; fields the blob does not hold stay as they are.
void commit(Machine& m, const Machine& s) {
  note_untracked_writes(m);
  std::memcpy(m.ewram, s.ewram, sizeof m.ewram);
  std::memcpy(m.iwram, s.iwram, sizeof m.iwram);
  std::memcpy(m.io, s.io, sizeof m.io);
  std::memcpy(m.palette, s.palette, sizeof m.palette);
  std::memcpy(m.vram, s.vram, sizeof m.vram);
  std::memcpy(m.oam, s.oam, sizeof m.oam);
  m.oam_changed = true;
  std::memcpy(m.save_mem, s.save_mem, sizeof m.save_mem);
  m.cpu = s.cpu;
  m.halted = s.halted;
  m.bios_latch = s.bios_latch;
  m.open_bus = s.open_bus;
  std::copy(std::begin(s.wait_n), std::end(s.wait_n), m.wait_n);
  std::copy(std::begin(s.wait_s), std::end(s.wait_s), m.wait_s);
  m.keys = s.keys;
  std::copy(std::begin(s.dma), std::end(s.dma), m.dma);
  std::copy(std::begin(s.timer), std::end(s.timer), m.timer);
  m.timer_lag = 0;
  m.timer_left = next_timer_event(m);
  m.line_cycle = s.line_cycle;
  m.vcount = s.vcount;
  m.in_hblank = s.in_hblank;
  std::copy(std::begin(s.affine_ref), std::end(s.affine_ref), m.affine_ref);
  std::memcpy(m.frame_buffer, s.frame_buffer, sizeof m.frame_buffer);
  m.frame_count = s.frame_count;
  m.sound = s.sound;
  m.eeprom_size = s.eeprom_size;
  std::memcpy(m.eeprom_bits, s.eeprom_bits, sizeof m.eeprom_bits);
  m.eeprom_bit_count = s.eeprom_bit_count;
  m.eeprom_read_addr = s.eeprom_read_addr;
  m.eeprom_read_bit = s.eeprom_read_bit;

  // Between steps: the next step starts at exec_pc with nothing pending.
  m.cpu.next_pc = m.cpu.exec_pc;
  m.cpu.branched = false;
  m.cpu.step_cycles = 0;
  m.dma_running = 0;
  refresh_access_costs(m);
  m.frame_ready = false;
  // Sound from before the load must not play after it.
  m.sample_start = 0;
  m.sample_count = 0;
  m.silent_samples = 0;
  // The restored save memory is what the battery file should get only once the game writes again.
  m.save_dirty = false;
  m.dirty_frames = 0;
  clear_room_view(m);
}

}  // namespace

std::vector<u8> Machine::save_snapshot() const {
  std::vector<u8> blob;
  save_snapshot_into(blob);
  return blob;
}

void Machine::save_snapshot_into(std::vector<u8>& blob) const {
  blob.clear();
  blob.reserve(snapshot_size);
  BlobWriter w(blob);
  w.bytes(reinterpret_cast<const u8*>(snapshot_magic), sizeof snapshot_magic);
  w.b32(snapshot_version);
  w.b32(snapshot_build_tag);
  w.b8(bios_installed);
  walk_state(w, *this);
}

namespace {

// Reads a blob for `target` into a scratch machine, as far as a load goes before it commits.
SnapshotLoad read_snapshot(const Machine& target, std::span<const u8> blob, std::unique_ptr<Machine>& scratch) {
  auto fail = [](const char* message) { return SnapshotLoad{false, message}; };
  if (blob.size() < sizeof snapshot_magic) return fail(snapshot_truncated);
  if (!std::equal(std::begin(snapshot_magic), std::end(snapshot_magic), blob.begin())) return fail(snapshot_not_ours);
  if (blob.size() < 12 || header_word(blob, 8) != snapshot_version) return fail(snapshot_other_version);
  if (blob.size() < 16) return fail(snapshot_truncated);
  const u32 tag = header_word(blob, 12);
  if (tag != snapshot_build_tag && tag != snapshot_old_build_tag) return fail(snapshot_other_build);
  if (blob.size() < 17) return fail(snapshot_truncated);
  const bool saved_on_real_bios = blob[16] != 0;

  scratch = Machine::create({}, {});
  BlobReader r(blob.subspan(17), tag == snapshot_old_build_tag);
  walk_state(r, *scratch);
  if (r.truncated) return fail(snapshot_truncated);
  if (r.remaining() != 0) return fail(snapshot_extra_data);
  if (saved_on_real_bios != target.bios_installed && !convert_bios_setting(*scratch, saved_on_real_bios, target.rom))
    return fail(snapshot_bios_moment);
  keep_in_range(*scratch);
  return {true, {}};
}

}  // namespace

SnapshotLoad Machine::load_snapshot(std::span<const u8> blob) {
  std::unique_ptr<Machine> scratch;
  SnapshotLoad read = read_snapshot(*this, blob, scratch);
  if (read.ok) commit(*this, *scratch);
  return read;
}

SnapshotLoad Machine::check_snapshot(std::span<const u8> blob) const {
  std::unique_ptr<Machine> scratch;
  return read_snapshot(*this, blob, scratch);
}

}  // namespace quillmere
