// The CPU step, interrupt entry, mode banking, software interrupts and reset.
#include "core/cpu/cpu.h"

#include <cstring>

#include "core/bios/bios.h"
#include "core/cpu/cpu_internal.h"
#include "core/frame_loop.h"
#include "core/memory/io.h"

namespace quillmere {

using namespace detail;

void switch_mode(Machine& m, u32 mode) {
  Cpu& c = m.cpu;
  mode &= 31;
  const u32 old_mode = c.cpsr & 31;
  const u32 old_bank = mode_bank[old_mode];
  const u32 new_bank = mode_bank[mode];
  if (old_bank != new_bank) {
    c.bank_sp[old_bank] = c.r[13];
    c.bank_lr[old_bank] = c.r[14];
    c.r[13] = c.bank_sp[new_bank];
    c.r[14] = c.bank_lr[new_bank];
  }
  const bool was_fiq = old_mode == mode_fiq;
  const bool is_fiq = mode == mode_fiq;
  if (was_fiq && !is_fiq) {
    std::memcpy(c.fiq_r8_12, &c.r[8], sizeof c.fiq_r8_12);
    std::memcpy(&c.r[8], c.usr_r8_12, sizeof c.usr_r8_12);
  } else if (!was_fiq && is_fiq) {
    std::memcpy(c.usr_r8_12, &c.r[8], sizeof c.usr_r8_12);
    std::memcpy(&c.r[8], c.fiq_r8_12, sizeof c.fiq_r8_12);
  }
  c.cpsr = (c.cpsr & ~31u) | mode;
}

u32 read_spsr(const Machine& m) {
  const u32 b = bank_of(m.cpu.cpsr);
  return b ? m.cpu.spsr[b] : m.cpu.cpsr;
}

void write_spsr(Machine& m, u32 value) {
  const u32 b = bank_of(m.cpu.cpsr);
  if (b) m.cpu.spsr[b] = value;
}

void branch_to(Machine& m, u32 addr) { branch(m, addr); }

namespace detail {

void restore_cpsr(Machine& m) {
  end_batch(m);
  flags_to_cpsr(m.cpu);  // read_spsr returns cpsr in the modes without an SPSR
  const u32 s = read_spsr(m);
  switch_mode(m, s & 31);
  m.cpu.cpsr = s;
  flags_from_cpsr(m.cpu);
}

}  // namespace detail

namespace {

// The call itself, with cpsr carrying the flags.
void take_software_interrupt(Machine& m, u32 number) {
  Cpu& c = m.cpu;
  if (m.bios_installed) {
    const u32 old = c.cpsr;
    switch_mode(m, mode_svc);
    c.spsr[3] = old;
    c.r[14] = c.exec_pc + ((old & flag_t) ? 2 : 4);
    c.cpsr = (c.cpsr & ~flag_t) | flag_i;
    c.next_pc = 0x08;
    c.branched = true;
    c.step_cycles += m.wait_n[0] + m.wait_s[0];
    return;
  }
  // An unfinished interrupt wait leaves exec_pc on the SWI so that it runs again after the interrupt.
  if (!bios_call(m, number)) {
    c.next_pc = c.exec_pc;
    c.branched = true;
  }
}

}  // namespace

void software_interrupt(Machine& m, u32 number) {
  // Calls may halt, wait, change cpsr.I or touch the I/O registers directly.
  sync_units(m);
  // The BIOS reads and writes the whole cpsr.
  Cpu& c = m.cpu;
  const bool held = c.flags.apart;
  if (held) release_flags(c);
  take_software_interrupt(m, number);
  if (held) hold_flags(c);
}

void materialize_cpsr(Machine& m) {
  if (m.cpu.flags.apart) flags_to_cpsr(m.cpu);
}

void cpu_reset(Machine& m) {
  Cpu& c = m.cpu;
  std::memset(&c, 0, sizeof c);
  forget_runs(m);
  m.halted = false;
  c.cpsr = 0xD3;
  if (m.bios_installed && m.boot_bios) {
    c.exec_pc = 0;
    m.io[reg::postflg] = 0;
    m.bios_latch = 0;
    return;
  }
  c.bank_sp[3] = 0x03007FE0;  // Supervisor
  c.bank_sp[2] = 0x03007FA0;  // IRQ
  c.r[13] = 0x03007F00;       // System (bank 0) becomes the current mode below
  c.cpsr = mode_system;
  c.exec_pc = 0x08000000;
  m.bios_latch = 0xE129F000;
}

namespace {

// Interrupt entry; IME and cpsr.I were checked by the caller.
[[gnu::noinline]] void check_interrupt(Machine& m) {
  if (!(io_get16(m, reg::ie) & io_get16(m, reg::if_))) return;
  Cpu& c = m.cpu;
  const u32 old = c.cpsr;
  switch_mode(m, mode_irq);
  c.spsr[2] = old;
  c.r[14] = c.exec_pc + 4;
  c.cpsr = (c.cpsr & ~flag_t) | flag_i;
  c.exec_pc = 0x18;
  m.halted = false;
}

}  // namespace

// One instruction at exec_pc: fetch, execute, move on. The interrupt check is the caller's.
QM_INLINE void execute_next(Machine& m) {
  Cpu& c = m.cpu;
  c.branched = false;
  const u32 pc = c.exec_pc;
  // The fetch's cost starts the step: the direct-access page when the code lies in IWRAM, EWRAM or
  // the ROM, the full path (BIOS latch, open bus, ...) otherwise.
  const FastPage& page = m.pages[pc >> 24];
  const u32 off = pc & page.mask;
  if (c.cpsr & flag_t) {
    u32 op;
    if (off < page.read_limit) [[likely]] {
      op = load16(page.data + off);
      c.step_cycles = m.wait_s[region_of(pc)];
      m.open_bus = op * 0x00010001u;
    } else {
      c.step_cycles = 0;
      op = bus_fetch16_full(m, pc);
    }
    c.next_pc = pc + 2;  // the Thumb handlers that read r15 set it themselves
    execute_thumb_op(m, op);
  } else {
    u32 op;
    if (off < page.read_limit) [[likely]] {
      op = load32(page.data + off);
      c.step_cycles = m.cost_fetch32[region_of(pc)];
      m.open_bus = op;
    } else {
      c.step_cycles = 0;
      op = bus_fetch32_full(m, pc);
    }
    c.next_pc = pc + 4;  // the ARM handlers that read r15 set it themselves
    execute_arm_op(m, op);
  }
  c.exec_pc = c.next_pc;
}

void cpu_step(Machine& m) {
  if (!(m.cpu.cpsr & flag_i) && (m.io[reg::ime] & 1)) [[unlikely]]
    check_interrupt(m);
  hold_flags(m.cpu);
  execute_next(m);
  release_flags(m.cpu);
}

// Executes one opcode as if fetched at exec_pc; exec_pc moves on as in cpu_step.
void execute_arm(Machine& m, u32 op) {
  Cpu& c = m.cpu;
  c.branched = false;
  c.next_pc = c.exec_pc + 4;
  hold_flags(c);
  execute_arm_op(m, op);
  release_flags(c);
  c.exec_pc = c.next_pc;
}

void execute_thumb(Machine& m, u32 op) {
  Cpu& c = m.cpu;
  c.branched = false;
  c.next_pc = c.exec_pc + 2;
  hold_flags(c);
  execute_thumb_op(m, op & 0xFFFF);
  release_flags(c);
  c.exec_pc = c.next_pc;
}

}  // namespace quillmere
