// The built-in BIOS: the stub that fills the BIOS area and the software interrupt calls carried out
// by host code when no BIOS dump is installed.
#pragma once

#include "core/machine.h"

namespace quillmere {

// Fills the 16 KiB BIOS area with the vectors and the interrupt dispatcher.
void write_bios_stub(Machine& m);
// Carries out SWI `number`; false only when an interrupt wait must repeat the SWI.
bool bios_call(Machine& m, u32 number);

}  // namespace quillmere
