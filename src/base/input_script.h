// Scripted button input: "frame:hexmask" pairs separated by commas, e.g. "300:8,310:0" holds Start
// from frame 300 through frame 309.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmere {

struct InputEvent {
  int frame = 0;
  std::uint16_t mask = 0;
};

// Events in the order written (not sorted). Pieces without ":" are skipped; numbers are taken from
// their leading digits, so text without digits reads as 0.
std::vector<InputEvent> parse_input_script(std::string_view script);

// Replays a script frame by frame: events whose frame has come apply in the order written, so an
// event listed after a later one waits for it.
class InputScript {
 public:
  explicit InputScript(std::vector<InputEvent> events) : events_(std::move(events)) {}
  std::uint16_t mask_for_frame(int frame);

 private:
  std::vector<InputEvent> events_;
  std::size_t next_ = 0;
  std::uint16_t mask_ = 0;
};

}  // namespace quillmere
