// Stand-in for the widescreen room state that a restored snapshot resets; the picture unit replaces
// this file with its own definition.
#include "core/units.h"

namespace quillmere {

void reset_room_state(Machine&) {}

}  // namespace quillmere
