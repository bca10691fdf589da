// The built-in BIOS (Part 3.7). This issue provides the stub that fills the BIOS area and the call
// entry point; the individual calls arrive with Part 3.7.
#pragma once

#include "core/machine.h"

namespace quillmere {

// Fills the 16 KiB BIOS area with the vectors and the interrupt dispatcher.
void write_bios_stub(Machine& m);
// Carries out SWI `number`; false only when an interrupt wait must repeat the SWI.
bool bios_call(Machine& m, u32 number);

}  // namespace quillmere
