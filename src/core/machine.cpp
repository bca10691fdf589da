// Creation, power-on reset, BIOS installation and the diagnostic line of the Machine.
#include "core/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>

#include "core/bios/bios.h"
#include "core/cpu/cpu.h"
#include "core/memory/bus.h"
#include "core/memory/io.h"
#include "core/picture/picture.h"
#include "core/units.h"

namespace quillmere {

std::unique_ptr<Machine> Machine::create(std::vector<u8> rom_bytes, std::filesystem::path battery_path) {
  auto m = std::make_unique<Machine>();  // value-initialised: every array and field starts at zero
  m->rom = std::move(rom_bytes);
  m->save_path = std::move(battery_path);
  m->eeprom_size = 8192;
  m->bios_latch = 0xE129F000;
  // The library's EEPROM code carries this tag. Searched by skipping (Boyer-Moore-Horspool), which
  // reads a few bytes of the 16 MiB image in eight rather than every byte several times.
  static constexpr u8 tag[] = {'E', 'E', 'P', 'R', 'O', 'M', '_', 'V'};
  const std::boyer_moore_horspool_searcher find_tag(std::begin(tag), std::end(tag));
  m->has_eeprom = std::search(m->rom.begin(), m->rom.end(), find_tag) != m->rom.end();
  m->reset();
  return m;
}

void Machine::reset() {
  // The memsets below bypass the store marks.
  note_untracked_writes(*this);
  std::memset(ewram, 0, sizeof ewram);
  std::memset(iwram, 0, sizeof iwram);
  std::memset(io, 0, sizeof io);
  std::memset(palette, 0, sizeof palette);
  std::memset(vram, 0, sizeof vram);
  std::memset(oam, 0, sizeof oam);
  // An installed dump survives every reset; only the built-in stub is written again.
  if (!bios_installed) write_bios_stub(*this);
  std::memset(dma, 0, sizeof dma);
  std::memset(timer, 0, sizeof timer);
  std::memset(timer_overflows, 0, sizeof timer_overflows);
  timer_lag = 0;
  // With all timer controls cleared no timer runs, so no overflow may limit a batch.
  timer_left = 0xFFFFFFFF;
  dma_running = 0;
  batch_cycles = 0;
  batch_budget = 0;
  line_cycle = 0;
  vcount = 0;
  in_hblank = false;
  halted = false;
  keys = 0;
  std::memset(affine_ref, 0, sizeof affine_ref);
  frame_ready = false;
  std::memset(frame_buffer, 0, sizeof frame_buffer);
  picture_reset(*this);
  io_set16(*this, reg::dispcnt, 0x0080);
  io_set16(*this, reg::bg2pa, 0x0100);
  io_set16(*this, reg::bg2pd, 0x0100);
  io_set16(*this, reg::bg3pa, 0x0100);
  io_set16(*this, reg::bg3pd, 0x0100);
  io_set16(*this, reg::soundbias, 0x0200);
  io[reg::postflg] = 1;
  // Needs the cleared I/O area: WAITCNT 0 gives region 8 waits of 5 and 3, so a 32-bit read costs
  // 8.
  decode_waitcnt(*this);
  sound_reset(*this);
  cpu_reset(*this);
  load_battery(*this);
}

void Machine::install_bios(std::span<const u8> bytes) {
  if (bytes.size() != bios_size) return;
  std::memcpy(bios, bytes.data(), bios_size);
  bios_installed = true;
  forget_runs(*this);  // runs may have been decoded from the BIOS before
}

std::string Machine::status_line() const {
  char buf[512];
  const Cpu& c = cpu;
  std::snprintf(buf, sizeof buf,
                "pc=%08X cpsr=%08X %s r0=%08X r1=%08X r2=%08X r3=%08X r4=%08X r5=%08X r6=%08X r7=%08X "
                "sp=%08X lr=%08X vcount=%u IE=%04X IF=%04X IME=%u halted=%d frame=%llu",
                c.exec_pc, c.cpsr, (c.cpsr & flag_t) ? "T" : "A", c.r[0], c.r[1], c.r[2], c.r[3], c.r[4], c.r[5],
                c.r[6], c.r[7], c.r[13], c.r[14], vcount, io_get16(*this, reg::ie), io_get16(*this, reg::if_),
                io_get16(*this, reg::ime) & 1u, halted ? 1 : 0, static_cast<unsigned long long>(frame_count));
  return buf;
}

}  // namespace quillmere
