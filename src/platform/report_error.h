// The one way errors reach the user outside the interface: a "quillmere: " line on standard error,
// and in windowed runs also a message box.
#pragma once

#include <string>

namespace quillmere {

void report_error(const std::string& text, bool show_box);

}  // namespace quillmere
