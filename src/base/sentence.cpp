/*
 * Drops trailing spaces, tabs and line breaks before judging the last character, so "Disk full.\n"
 * gains no second full stop.
 */
#include "base/sentence.h"

namespace quillmere {

std::string as_sentence(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
    text.pop_back();
  if (text.empty()) return text;
  const char last = text.back();
  if (last != '.' && last != '!' && last != '?') text += '.';
  return text;
}

}  // namespace quillmere
