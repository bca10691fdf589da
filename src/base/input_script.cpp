/*
 * Turns script text into button events, then replays them: parse_input_script fills the list and
 * InputScript walks it once, holding each mask until the next event is due.
 */
#include "base/input_script.h"

namespace quillmere {

std::vector<InputEvent> parse_input_script(std::string_view script) {
  std::vector<InputEvent> events;
  while (!script.empty()) {
    const std::size_t comma = script.find(',');
    const std::string_view piece = script.substr(0, comma);
    script = comma == std::string_view::npos ? std::string_view() : script.substr(comma + 1);
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    long long frame = 0;
    for (char c : piece.substr(0, colon)) {
      if (c < '0' || c > '9') break;
      // Digits stop counting once the limit is reached, so a long number cannot overflow; the push
      // below clamps the result to int.
      if (frame < 0x7FFFFFFF) frame = frame * 10 + (c - '0');
    }
    std::uint32_t mask = 0;
    for (char c : piece.substr(colon + 1)) {
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else break;
      // Only the last four hex digits survive the cast to 16 bits: "12345" gives 0x2345.
      mask = (mask << 4) | std::uint32_t(digit);
    }
    events.push_back({int(frame > 0x7FFFFFFF ? 0x7FFFFFFF : frame), std::uint16_t(mask)});
  }
  return events;
}

// The position never moves back, so frames must be asked for in rising order.
std::uint16_t InputScript::mask_for_frame(int frame) {
  while (next_ < events_.size() && frame >= events_[next_].frame) mask_ = events_[next_++].mask;
  return mask_;
}

}  // namespace quillmere
