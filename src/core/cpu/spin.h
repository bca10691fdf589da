// Spin loops inside a batch: a short Thumb loop that only computes and loads, found in the same state
// at its backward branch twice running, repeats that pass unchanged until the batch ends.
#pragma once

#include "core/machine.h"

namespace quillmere {

// A taken Thumb branch from branch_pc back to target, at most ten bytes before it. When the loop
// provably repeats, moves the batch's cycles on by as many whole passes as fit before its budget.
void watch_spin(Machine& m, u32 branch_pc, u32 target);

}  // namespace quillmere
