/*
 * Cuts a comma-separated script into save and load items, kept in the order written. Frame and
 * slot numbers are taken as read, so range checks are left to the caller.
 */
#include "session/state_script.h"

#include <algorithm>

namespace quillmere {
namespace {

// Leading decimal digits, saturating well below int's limit; no digits read as 0.
int leading_number(std::string_view text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    if (value < 0x7FFFFFFF) value = value * 10 + (c - '0');
  }
  return int(std::min(value, 0x7FFFFFFFLL));
}

}  // namespace

std::vector<StateScriptItem> parse_state_script(std::string_view script) {
  std::vector<StateScriptItem> items;
  while (!script.empty()) {
    const std::size_t comma = script.find(',');
    const std::string_view piece = script.substr(0, comma);
    script = comma == std::string_view::npos ? std::string_view() : script.substr(comma + 1);
    const std::size_t colon = piece.find(':');
    // A colon that ends the piece leaves no operation character to index, so "60:" is skipped
    // here.
    if (colon == std::string_view::npos || colon + 1 >= piece.size()) continue;
    const char operation = piece[colon + 1];
    if (operation != 's' && operation != 'l') continue;
    // "5:s" passes an empty slot text, which reads as slot 0.
    items.push_back({leading_number(piece.substr(0, colon)), operation, leading_number(piece.substr(colon + 2))});
  }
  return items;
}

}  // namespace quillmere
