// The picture unit: draws each visible line into frame_buffer.
#include "core/units.h"

namespace quillmere {

void draw_line(Machine&, u32) {}  // stand-in until the unit is built

}  // namespace quillmere
