// Release notes cut down for the update page.
#include <gtest/gtest.h>

#include "build_config.h"
#include "update/release_notes.h"

namespace quillmere::update {
namespace {

// Feeds Markdown to parse_release_notes and has_release_notes and compares the typed lines or the
// verdict that comes back. One text packs in many rules at once, and its pull request address is
// built from the build's own repository names, so the shortening to "#42" is tested for whichever
// repository is configured. The other test covers text with nothing to show and an asterisk that
// starts no bullet.
TEST(ReleaseNotes, KeepHeadingsBulletsParagraphsAndSingleBlanks) {
  const std::string pull = std::string("https://") + build::github_web_host + "/" + build::github_owner + "/" +
                           build::github_repository + "/pull/";
  const std::string notes = "<!-- hidden\nover lines -->## What's new\n\n\n* **Rewind** is `faster` (" + pull +
                            "42)\n- see [the guide](https://example.org/g) and " + pull +
                            "7\n---\n+ third\n"
                            "plain __text__ <!-- note --> here\r\n***\n\n" +
                            pull + "9x stays\n";
  // Rules such as "---" and "***" vanish without a blank, runs of empty lines shrink to one, and
  // the final line feed yields the closing blank.
  const std::vector<NoteLine> expected = {
      {NoteLine::heading, "What's new"},
      {NoteLine::blank, ""},
      {NoteLine::bullet, "Rewind is faster (#42)"},
      {NoteLine::bullet, "see the guide and #7"},
      {NoteLine::bullet, "third"},
      {NoteLine::paragraph, "plain text  here"},
      {NoteLine::blank, ""},
      {NoteLine::paragraph, pull + "9x stays"},
      {NoteLine::blank, ""},
  };
  EXPECT_EQ(parse_release_notes(notes), expected);
}

TEST(ReleaseNotes, CommentsAloneAreNoNotes) {
  EXPECT_FALSE(has_release_notes("<!-- template -->\n\n<!-- more -->"));
  EXPECT_FALSE(has_release_notes(""));
  EXPECT_TRUE(has_release_notes("Fixes."));
  EXPECT_EQ(parse_release_notes("*not a bullet*"), (std::vector<NoteLine>{{NoteLine::paragraph, "*not a bullet*"}}));
}

}  // namespace
}  // namespace quillmere::update
