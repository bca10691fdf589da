/*
 * Prints the embedded licence texts with trailing line breaks trimmed, so the gap after each is
 * the same however its file ends.
 */
#include "main/licenses.h"

namespace quillmere::licenses {

std::string_view text(const char* embedded) {
  // A view into the embedded text; nothing is copied.
  std::string_view content(embedded);
  while (content.ends_with('\n') || content.ends_with('\r')) content.remove_suffix(1);
  return content;
}

}  // namespace quillmere::licenses

namespace quillmere {

void print_licenses(std::FILE* out) {
  for (const char* embedded : {licenses::program, licenses::third_party, licenses::fonts}) {
    const std::string_view content = licenses::text(embedded);
    std::fwrite(content.data(), 1, content.size(), out);
    std::fputs("\n\n", out);
  }
  std::fflush(out);
}

}  // namespace quillmere
