// What the launcher offers in each state, and how it words the age of the latest save.
#include "ui/launcher.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

// The launcher's choices and wording are checked as plain values, with no window, renderer or Dear
// ImGui context. Buttons depend on whether a game is paused and on the latest save slot, where 0
// means that there is none. Ages are computed from a fixed current time passed in by the test, so
// the results do not depend on the clock.
std::vector<std::string> labels(bool paused, int slot) {
  std::vector<std::string> out;
  for (const LauncherButton& b : launcher_buttons(paused, slot)) out.push_back(b.label);
  return out;
}

TEST(Launcher, ButtonsFollowTheGameAndTheSaveStates) {
  using V = std::vector<std::string>;
  EXPECT_EQ(labels(false, 0), (V{"Play"}));
  EXPECT_EQ(labels(false, 3), (V{"Continue", "Play from the title screen"}));
  EXPECT_EQ(labels(true, 3), (V{"Resume", "Restart"}));  // a paused game wins over save states
  EXPECT_EQ(labels(true, 0), (V{"Resume", "Restart"}));

  const auto continued = launcher_buttons(false, 10);
  EXPECT_EQ(continued[0].action, LauncherAction::continue_latest);
  EXPECT_EQ(continued[1].action, LauncherAction::play_from_title);
  const auto paused = launcher_buttons(true, 0);
  EXPECT_EQ(paused[0].action, LauncherAction::resume);
  EXPECT_EQ(paused[1].action, LauncherAction::restart);
  EXPECT_EQ(launcher_buttons(false, 0)[0].action, LauncherAction::play);
}

// The launcher's footer and the Game page name the ROM's check through one label.
TEST(Launcher, OneWordingAndColourForTheRomCheck) {
  const RomCheckLabel verified = rom_check_label(false);
  EXPECT_STREQ(verified.text, "ROM verified");
  // Both colours are packed to 8 bits per channel, which lets them be compared as one integer.
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(verified.colour), ImGui::ColorConvertFloat4ToU32(palette.success));
  const RomCheckLabel header = rom_check_label(true);
  EXPECT_STREQ(header.text, "ROM accepted by its header (fingerprint not pinned yet)");
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(header.colour), ImGui::ColorConvertFloat4ToU32(palette.warning));
}

TEST(Launcher, SaveAgeInWholeUnits) {
  const std::int64_t now = 1'800'000'000;
  const struct {
    std::int64_t ago;
    const char* text;
  } cases[] = {
      {0, "just now"},         {59, "just now"},         {60, "1 minute ago"},      {61, "1 minute ago"},
      {179, "2 minutes ago"},  {3599, "59 minutes ago"}, {3600, "1 hour ago"},      {7200, "2 hours ago"},
      {86399, "23 hours ago"}, {86400, "1 day ago"},     {3 * 86400, "3 days ago"}, {-30, "just now"},
  };
  // Units are cut off, not rounded: 179 seconds are two whole minutes and 59 seconds, so "2
  // minutes ago", and 86399 seconds are still 23 hours. A save time ahead of the clock counts as
  // just now.
  for (const auto& c : cases) EXPECT_EQ(save_age_text(now - c.ago, now), c.text) << c.ago;
  EXPECT_EQ(save_age_text(0, now), "just now");  // no time recorded
  EXPECT_EQ(save_age_text(-5, now), "just now");
}

TEST(Launcher, FooterNamesTheSaveOnlyWhenItCanBeContinued) {
  const std::int64_t now = 1'800'000'000;
  EXPECT_EQ(footer_right_text(false, 2, now - 59, now), "Saved just now  \u00B7  v1.7.1");
  EXPECT_EQ(footer_right_text(false, 2, now - 61, now), "Saved 1 minute ago  \u00B7  v1.7.1");
  EXPECT_EQ(footer_right_text(false, 2, now - 7200, now), "Saved 2 hours ago  \u00B7  v1.7.1");
  EXPECT_EQ(footer_right_text(false, 2, now + 500, now), "Saved just now  \u00B7  v1.7.1");
  // A paused game offers Resume instead of Continue, so the save's age is left out, as it is with
  // no slot below.
  EXPECT_EQ(footer_right_text(true, 2, now - 7200, now), "v1.7.1");
  EXPECT_EQ(footer_right_text(false, 0, 0, now), "v1.7.1");
}

}  // namespace
}  // namespace quillmere
