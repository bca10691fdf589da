// When the launcher's notice and the update notification appear.
#include <gtest/gtest.h>

#include "update/update_page.h"
#include "update/updater.h"

namespace quillmere::update {
namespace {

UpdateStatus found(const char* version, bool manual = false, Phase phase = Phase::available) {
  UpdateStatus s;
  s.phase = phase;
  s.latest_version = version;
  s.manual = manual;
  return s;
}

TEST(UpdateNotices, ShowOncePerVersionAndRespectASkippedOne) {
  EXPECT_TRUE(launcher_notice_wanted(found("1.8.0"), ""));
  EXPECT_FALSE(launcher_notice_wanted(found("1.8.0"), "1.8.0")) << "skipped";
  EXPECT_TRUE(launcher_notice_wanted(found("1.8.1"), "1.8.0")) << "a later version shows again";
  EXPECT_TRUE(launcher_notice_wanted(found("1.8.0", false, Phase::ready), "1.8.0")) << "already downloading or ready";
  EXPECT_FALSE(launcher_notice_wanted(found("1.8.0", false, Phase::up_to_date), ""));

  EXPECT_EQ(version_to_announce(found("1.8.0"), ""), "1.8.0");
  EXPECT_EQ(version_to_announce(found("1.8.0"), "1.8.0"), "") << "once per version and run";
  EXPECT_EQ(version_to_announce(found("1.8.1"), "1.8.0"), "1.8.1");
  EXPECT_EQ(version_to_announce(found("1.8.0", true), ""), "") << "a manual check raises no notification";
}

}  // namespace
}  // namespace quillmere::update
