// Pieces of snapshot loading shared between snapshot.cpp and snapshot_bios.cpp.
#pragma once

#include <span>

#include "core/machine.h"

namespace quillmere {

// Adapts a parsed state (not yet live) taken on the other BIOS setting so that it runs on this one:
// saved_on_real_bios says which it was taken on, rom is the live machine's cartridge. False when the
// CPU was at a moment that cannot be carried across (inside the BIOS or an interrupt handler).
bool convert_bios_setting(Machine& state, bool saved_on_real_bios, std::span<const u8> rom);

}  // namespace quillmere
