/*
 * Breaks caption text into lines and sizes the box around them, in units that are multiplied by
 * the box's scale.
 */
#include "app/caption.h"

#include <algorithm>

namespace quillmere {
namespace {

// Characters on screen: one glyph per UTF-8 code point.
int glyph_count(const std::string& line) {
  // Continuation bytes have the form 10xxxxxx and are skipped.
  return static_cast<int>(std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    // A line feed at the end gives a last empty line: "a\n" becomes "a" and "".
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

CaptionBox caption_box(int out_w, int out_h, const std::vector<std::string>& lines, bool at_top) {
  CaptionBox box;
  box.scale = std::max(1, std::min(out_w / 480, out_h / 320));
  int longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, glyph_count(line));
  // Ten glyphs need 92 units; a narrow window caps the width, leaving 12 units for the margins.
  box.width = std::max(0, std::min(out_w / box.scale - 12, longest * 8 + 12));
  box.height = static_cast<int>(lines.size()) * 11 + 9;
  box.x = 6;
  box.y = at_top ? 6 : out_h / box.scale - box.height - 6;
  return box;
}

}  // namespace quillmere
