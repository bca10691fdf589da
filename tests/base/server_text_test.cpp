/*
 * Runs clean_server_text over a table of hostile and ordinary strings. Control and direction
 * characters become spaces, each byte that is not valid UTF-8 becomes a question mark, and the
 * limit counts characters, not bytes.
 */
#include "base/server_text.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(CleanServerText, NoControlCharactersAndABoundedLength) {
  // Some literals are split because a hex escape takes in every hex digit after it: \x7f followed
  // directly by b would be read as one escape.
  const struct {
    const char* name;
    std::string text;
    std::size_t max_chars;
    bool keep_line_breaks;
    std::string expected;
  } cases[] = {
      {"plain", "Not Found", 200, false, "Not Found"},
      {"escape sequence", "\x1b[2J\x1b]0;owned\x07hi", 200, false, " [2J ]0;owned hi"},
      {"forged line", "ok\nquillmere: Installed", 200, false, "ok quillmere: Installed"},
      {"line breaks kept", "one\r\ntwo\rthree\n\tfour", 200, true, "one\ntwo\nthree\n four"},
      {"DEL and C1",
       "a\x7f"
       "b\xc2\x9b"
       "c",
       200, false, "a b c"},
      {"direction override",
       "abc\xe2\x80\xae"
       "fdp.exe",
       200, false, "abc fdp.exe"},
      {"not UTF-8", "caf\xe9 \xc0\xaf", 200, false, "caf? ??"},
      {"UTF-8 kept", "Caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xae", 200, false,
       "Caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xae"},
      {"cut by characters", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 3, false, "\xc3\xa9\xc3\xa9\xc3\xa9..."},
      {"exactly the limit", "abc", 3, false, "abc"},
      {"truncated sequence at the end", "ab\xe2\x9c", 200, false, "ab??"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clean_server_text(c.text, c.max_chars, c.keep_line_breaks), c.expected) << c.name;
  // The default limit keeps 200 characters, and the three dots come on top of it: 203.
  EXPECT_EQ(clean_server_text(std::string(100000, 'v')).size(), 203u) << "a 100,000-character tag";
}

}  // namespace
}  // namespace quillmere
