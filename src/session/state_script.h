// --state-script: save states saved and loaded at given game frames (tests and measurements).
#pragma once

#include <string_view>
#include <vector>

namespace quillmere {

// One item: at game frame `frame`, save ('s') to or load ('l') from `slot`.
struct StateScriptItem {
  int frame = 0;
  char operation = 's';
  int slot = 1;
};

// "frame:s3,frame:l3": items without ':' or without an 's' or 'l' after it are skipped; numbers are
// read from their leading decimal digits.
std::vector<StateScriptItem> parse_state_script(std::string_view script);

}  // namespace quillmere
