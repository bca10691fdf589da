/*
 * Rebuilds a server's text one character at a time: decode() checks each UTF-8 sequence, then
 * clean_server_text() copies it or puts a plain character in its place.
 */
#include "base/server_text.h"

#include <cstdint>

namespace quillmere {
namespace {

// The length of the UTF-8 sequence at `text[at]` and its code point, or 0 when it is not valid.
std::size_t decode(std::string_view text, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t i) { return std::uint8_t(text[at + i]); };
  const std::uint8_t lead = byte(0);
  // The lead byte's top bits give the length: 0xE2 >> 4 is 0xE, so three bytes. A stray
  // continuation byte such as 0x80 gives 0.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  code = length == 1 ? lead : char32_t(lead & (0x7F >> length));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past the last code point are not UTF-8.
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

bool invisible_control(char32_t code) {
  return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string clean_server_text(std::string_view text, std::size_t max_chars, bool keep_line_breaks) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Reached only while input remains, so a text of exactly max_chars characters is not marked as
    // cut.
    if (chars == max_chars) {
      out += "...";
      break;
    }
    char32_t code = 0;
    const std::size_t length = decode(text, at, code);
    if (length == 0) {
      out += '?';
      // Skips one byte only, so a valid character right after a bad byte survives.
      ++at;
    } else if (keep_line_breaks && (code == '\n' || code == '\r')) {
      out += '\n';
      // CR LF is taken as a pair, so it yields one line break and counts once.
      at += code == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    } else {
      if (invisible_control(code)) out += ' ';
      else out.append(text.substr(at, length));
      at += length;
    }
    ++chars;
  }
  return out;
}

}  // namespace quillmere
