// Text that came from a server (a release's message or tag, an achievements error) made safe to print
// on a terminal or show in the window: no control characters, so no escape sequences or forged
// lines, and a bounded length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

// Control characters (C0, DEL, C1) and the invisible direction overrides become spaces, except line
// breaks when `keep_line_breaks` (CR LF and CR become LF); bytes that are not UTF-8 become "?". The
// result holds at most `max_chars` characters, ending with "..." when it was cut.
std::string clean_server_text(std::string_view text, std::size_t max_chars = 200, bool keep_line_breaks = false);

}  // namespace quillmere
