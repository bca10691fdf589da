/*
 * Checks that as_sentence drops trailing whitespace and adds a full stop unless the text already
 * ends in a full stop, question mark or exclamation mark; blank text gives an empty string, not a
 * lone stop.
 */
#include "base/sentence.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(Sentence, EndsWithOneFullStop) {
  const struct {
    const char* text;
    const char* sentence;
  } cases[] = {
      {"No such file or directory", "No such file or directory."},
      {"Permission denied\n", "Permission denied."},
      {"The update isn't ready yet.", "The update isn't ready yet."},
      {"Is it there?", "Is it there?"},
      {"Stop!  ", "Stop!"},
      {"", ""},
      {" \t", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(as_sentence(c.text), c.sentence) << '"' << c.text << '"';
}

}  // namespace
}  // namespace quillmere
