// The four DMA channels: latching on the enable edge, the transfer itself with its address steps,
// what a finished transfer leaves behind (interrupt, repeat, reload), and the triggers that start
// them (blanking periods, the sound FIFOs).
#include <algorithm>

#include "core/dma.h"
#include "core/interrupts.h"
#include "core/memory/bus.h"
#include "core/memory/io.h"
#include "core/units.h"

namespace quillmere {

namespace {

constexpr u32 dma_base(int ch) { return 0xB0u + 12u * static_cast<u32>(ch); }

u32 io_get32(const Machine& m, u32 off) { return io_get16(m, off) | (static_cast<u32>(io_get16(m, off + 2)) << 16); }

// The count register, with 0 meaning the channel's maximum.
u32 latched_count(const Machine& m, int ch) {
  const u32 max = ch == 3 ? 0x10000u : 0x4000u;
  const u32 n = io_get16(m, dma_base(ch) + 8) & (max - 1);
  return n == 0 ? max : n;
}

u32 latched_destination(const Machine& m, int ch) {
  return io_get32(m, dma_base(ch) + 4) & (ch == 3 ? 0x0FFFFFFFu : 0x07FFFFFFu);
}

// Address step per unit for the 2-bit step fields: increment, decrement, fixed, increment (reload).
constexpr int step_sign[4] = {1, -1, 0, 1};

}  // namespace

void dma_control_write(Machine& m, int ch, u32 value) {
  DmaChannel& d = m.dma[ch];
  const u16 old = d.control;
  d.control = static_cast<u16>(value);
  if ((old & 0x8000) || !(value & 0x8000)) return;
  d.src = io_get32(m, dma_base(ch)) & (ch == 0 ? 0x07FFFFFFu : 0x0FFFFFFFu);
  d.dst = latched_destination(m, ch);
  d.count = latched_count(m, ch);
  if (((value >> 12) & 3) == dma_immediate) dma_run(m, ch);
}

void dma_run(Machine& m, int ch) {
  // A transfer that restarts its own channel through the I/O space would never end; the restart waits.
  const u8 bit = static_cast<u8>(1u << ch);
  if (m.dma_running & bit) return;
  m.dma_running |= bit;

  DmaChannel& d = m.dma[ch];
  const u32 w = d.control;
  const u32 timing = (w >> 12) & 3;
  const bool fifo = timing == dma_fifo && (ch == 1 || ch == 2);
  const bool wide = fifo || (w & 0x400);
  const u32 n = fifo ? 4 : d.count;
  const u32 unit = wide ? 4 : 2;
  const u32 dst_mode = (w >> 5) & 3;
  const s32 dst_step = fifo ? 0 : step_sign[dst_mode] * static_cast<s32>(unit);
  const s32 src_step = step_sign[std::min((w >> 7) & 3, 2u)] * static_cast<s32>(unit);

  const bool eeprom = is_eeprom_address(m, d.dst);
  if (eeprom) eeprom_dma_begin(m);
  // The units' own bus costs are not what a transfer takes; it is charged 2n + 2 below instead.
  const u32 cycles_before = m.cpu.step_cycles;
  u32 src = d.src;
  u32 dst = d.dst;
  for (u32 i = 0; i < n; ++i) {
    if (wide) {
      write32(m, dst, read32(m, src));
    } else {
      write16(m, dst, read16(m, src));
    }
    src += static_cast<u32>(src_step);
    dst += static_cast<u32>(dst_step);
  }
  if (eeprom) eeprom_dma_end(m, n);
  m.cpu.step_cycles = cycles_before + 2 * n + 2;

  d.src = src;
  if (!fifo) d.dst = dst;
  if (w & 0x4000) raise_irq(m, irq_dma0 + ch);
  if ((w & 0x200) && timing != dma_immediate) {
    if (!fifo) {
      d.count = latched_count(m, ch);
      if (dst_mode == 3) d.dst = latched_destination(m, ch);
    }
  } else {
    d.control = static_cast<u16>(d.control & 0x7FFF);
    io_set16(m, dma_base(ch) + 10, d.control);
  }
  m.dma_running = static_cast<u8>(m.dma_running & ~bit);
}

void dma_trigger(Machine& m, int timing) {
  for (int ch = 0; ch < 4; ++ch) {
    const u16 w = m.dma[ch].control;
    if ((w & 0x8000) && ((w >> 12) & 3) == static_cast<u32>(timing)) dma_run(m, ch);
  }
}

void fifo_request(Machine& m, int fifo) {
  const u32 address = 0x040000A0u + 4u * static_cast<u32>(fifo);
  for (int ch = 1; ch <= 2; ++ch) {
    const u16 w = m.dma[ch].control;
    if ((w & 0x8000) && ((w >> 12) & 3) == dma_fifo && m.dma[ch].dst == address) dma_run(m, ch);
  }
}

}  // namespace quillmere
