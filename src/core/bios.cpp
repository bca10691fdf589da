// The built-in BIOS (Part 3.7): the stub in the BIOS area and the SWI entry point. The individual
// calls are Part 3.7's; until then every call does nothing.
#include "core/bios.h"

#include <cstdio>
#include <cstring>

namespace quillmere {

void write_bios_stub(Machine& m) {
  static constexpr u32 stub[] = {
      0xEAFFFFFE, 0xEAFFFFFE, 0xEAFFFFFE, 0xEAFFFFFE, 0xEAFFFFFE, 0xEAFFFFFE,  // vectors 0x00-0x14
      0xE92D500F,  // 0x18 push {r0-r3, r12, lr}
      0xE3A00301,  // 0x1C mov r0, #0x04000000
      0xE28FE000,  // 0x20 add lr, pc, #0 (returns to 0x28)
      0xE510F004,  // 0x24 ldr pc, [r0, #-4] (the game's handler at 0x03FFFFFC)
      0xE8BD500F,  // 0x28 pop {r0-r3, r12, lr}
      0xE25EF004,  // 0x2C subs pc, lr, #4
  };
  std::memset(m.bios, 0, sizeof m.bios);
  std::memcpy(m.bios, stub, sizeof stub);
}

bool bios_call(Machine& m, u32 number) {
  m.bios_latch = 0xE3A02004;
  if (m.verbose) std::fprintf(stderr, "quillmere_gba: unimplemented SWI 0x%02X at %08X\n", number, m.cpu.exec_pc);
  return true;
}

}  // namespace quillmere
