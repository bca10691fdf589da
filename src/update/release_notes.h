// Release notes as the update page shows them: the Markdown body of a release cut down to
// headings, bullets, paragraphs and single blank lines.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::update {

struct NoteLine {
  enum Kind { paragraph = 0, heading = 1, bullet = 2, blank = 3 };
  Kind kind = paragraph;
  std::string text;
  bool operator==(const NoteLine&) const = default;
};

inline void PrintTo(const NoteLine& line, std::ostream* os) { *os << line.kind << ":" << line.text; }

std::vector<NoteLine> parse_release_notes(std::string_view notes);
// Whether the notes hold anything but blank lines (comments alone show no "What's new" block).
bool has_release_notes(std::string_view notes);

}  // namespace quillmere::update
