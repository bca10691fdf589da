/*
 * Reports an error as text first, then optionally in a box.
 */
#include "platform/report_error.h"

#include "platform/platform.h"

#include <cstdio>

namespace quillmere {

void report_error(const std::string& text, bool show_box) {
  std::fprintf(stderr, "quillmere: %s\n", text.c_str());
  // Flushed first, since the modal box waits for the user.
  std::fflush(stderr);
  if (show_box) platform::show_error_box("Quillmere", text);
}

}  // namespace quillmere
