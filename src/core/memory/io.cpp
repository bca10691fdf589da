// The I/O register space: what reads return and how writes reach each unit.
#include "core/memory/io.h"

#include "core/frame_loop.h"
#include "core/memory/bus.h"
#include "core/timers.h"
#include "core/units.h"

namespace quillmere {

namespace {

// DMAxCNT_H offsets 0xBA, 0xC6, 0xD2, 0xDE; -1 otherwise.
int dma_control_channel(u32 off) {
  if (off < 0xBA || off > 0xDE || (off - 0xBA) % 12 != 0) return -1;
  return static_cast<int>((off - 0xBA) / 12);
}

// Timer register offsets 0x100-0x10E: the timer, with the low/high half in `high`.
int timer_index(u32 off, bool& high) {
  if (off < 0x100 || off > 0x10F) return -1;
  high = (off & 2) != 0;
  return static_cast<int>((off - 0x100) >> 2);
}

bool is_dma_address_or_count(u32 off) {
  if (off < 0xB0 || off > 0xDE) return false;
  return (off - 0xB0) % 12 <= 8;
}

// Writes the picture unit alone reads, when it draws a line, and IF, which a write only clears:
// nothing else sees them, and a batch never holds a line event nor makes an interrupt due, so they
// need not meet the other units nor end the batch.
bool write_needs_no_sync(u32 off) {
  return (off < 0x60 && off != reg::dispstat && off != reg::vcount) || off == reg::if_;
}

}  // namespace

// Reads need no hand-over of the batch's cycles: inside a batch no line event, sequencer step or
// timer overflow falls (its budget ends at the first), so the line counter, DISPSTAT, SOUNDCNT_X and
// IF are as the units hold them, and a timer's counter is its counted value plus the cycles it has
// not counted yet (timer_counter_now). Writes first bring the units up to the current instruction
// (sync_units) and end the batch, so that its successor is measured afresh, except where nothing
// but the written register can notice (write_needs_no_sync).
u16 io_read16(Machine& m, u32 off) {
  switch (off) {
    case reg::dispstat: {
      const u32 stored = io_get16(m, reg::dispstat);
      u32 v = stored & 0xFF38;
      if (m.vcount >= 160 && m.vcount <= 226) v |= 1;
      if (m.in_hblank) v |= 2;
      if (m.vcount == (stored >> 8)) v |= 4;
      return static_cast<u16>(v);
    }
    case reg::vcount: return static_cast<u16>(m.vcount);
    case reg::soundcnt_x: return static_cast<u16>((io_get16(m, reg::soundcnt_x) & 0x80) | sound_active_bits(m));
    case reg::keyinput: return static_cast<u16>(~m.keys & 0x3FF);
    default: break;
  }
  if (is_dma_address_or_count(off)) return 0;
  if (int ch = dma_control_channel(off); ch >= 0) return m.dma[ch].control;
  bool high = false;
  if (int t = timer_index(off, high); t >= 0 && !high) {
    m.spin.clock_read = true;  // a loop that reads it may see it move
    return timer_counter_now(m, t);
  }
  return io_get16(m, off);
}

void io_write16(Machine& m, u32 off, u32 v) {
  if (!write_needs_no_sync(off)) sync_units(m);
  v &= 0xFFFF;
  if ((off >= 0x28 && off <= 0x2E) || (off >= 0x38 && off <= 0x3E)) {
    io_set16(m, off, v);
    reload_affine(m, off < 0x38 ? 2 : 3);
    return;
  }
  if (off >= 0x60 && off <= 0x9E) {
    sound_settle(m);  // samples owed were due under the old value
    io_set16(m, off, v);
    sound_write(m, off, v);
    return;
  }
  if (int ch = dma_control_channel(off); ch >= 0) {
    io_set16(m, off, v);
    dma_control_write(m, ch, v);
    return;
  }
  bool high = false;
  if (int t = timer_index(off, high); t >= 0) {
    if (high) {
      io_set16(m, off, v & 0xC7);
      timer_control_write(m, t, v);
    } else {
      io_set16(m, off, v);
      m.timer[t].reload = static_cast<u16>(v);
    }
    return;
  }
  switch (off) {
    case reg::dispstat: io_set16(m, off, (v & 0xFF38) | (io_get16(m, off) & 7)); return;
    case reg::vcount:
    case reg::keyinput: return;
    case reg::if_: io_set16(m, off, io_get16(m, off) & ~v); return;
    case reg::waitcnt:
      io_set16(m, off, v & 0x5FFF);
      decode_waitcnt(m);
      return;
    case reg::ime: io_set16(m, off, v & 1); return;
    case reg::postflg:
      m.io[reg::postflg] = static_cast<u8>(v);
      m.halted = true;
      return;
    default: io_set16(m, off, v); return;
  }
}

void io_write8(Machine& m, u32 off, u32 v) {
  v &= 0xFF;
  switch (off) {
    case reg::if_:
    case reg::if_ + 1: m.io[off] = static_cast<u8>(m.io[off] & ~v); return;
    case reg::postflg:
      sync_units(m);
      m.io[off] = static_cast<u8>(v);
      return;
    case reg::haltcnt:
      sync_units(m);
      m.halted = true;
      return;
    default: break;
  }
  if (off >= 0xA0 && off <= 0xA7) {
    sync_units(m);
    fifo_write(m, off >= 0xA4 ? 1 : 0, static_cast<u8>(v));
    return;
  }
  // Any other byte is merged into its halfword. For registers whose written value is not what reads
  // return (timer reload, DMA control) the merge uses the written value.
  const u32 even = off & ~1u;
  if (!write_needs_no_sync(even)) sync_units(m);  // the units may change the other byte first
  const u32 shift = (off & 1) * 8;
  u32 half = io_get16(m, even);
  bool high = false;
  if (int t = timer_index(even, high); t >= 0 && !high) half = m.timer[t].reload;
  if (int ch = dma_control_channel(even); ch >= 0) half = m.dma[ch].control;
  half = (half & ~(0xFFu << shift)) | (v << shift);
  io_write16(m, even, half);
}

void io_write32(Machine& m, u32 off, u32 v) {
  if (off == 0xA0 || off == 0xA4) {
    sync_units(m);
    const int fifo = off == 0xA4 ? 1 : 0;
    for (int i = 0; i < 4; ++i) fifo_write(m, fifo, static_cast<u8>(v >> (8 * i)));
    return;
  }
  io_write16(m, off, v & 0xFFFF);
  io_write16(m, off + 2, v >> 16);
}

void reload_affine(Machine& m, int bg) {
  const u32 base = bg == 2 ? 0x28 : 0x38;
  auto ref = [&](u32 o) {
    const u32 raw = io_get16(m, o) | (static_cast<u32>(io_get16(m, o + 2)) << 16);
    return static_cast<s32>(raw << 4) >> 4;  // 28-bit signed
  };
  m.affine_ref[bg - 2] = ref(base);
  m.affine_ref[bg] = ref(base + 4);
}

}  // namespace quillmere
