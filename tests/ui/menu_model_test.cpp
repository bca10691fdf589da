// The page list, the window size rule and the navigation decisions, as pure logic.
#include "ui/menu_model.h"
#include "ui/menu_navigation.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Checks the menu's page list, window size and key decisions without drawing anything. The page
// tests register pages into a PanelState, read the ordered list back with collect_pages and let
// resolve_current_page pick from it; names() reduces that list to one comparable vector. The
// navigation tests share a fixture of rows and ids. A left press waits inside PanelState between
// calls, so the order of calls in that test is part of what it checks.
std::vector<std::string> names(const std::vector<Page>& pages) {
  std::vector<std::string> out;
  for (const Page& page : pages) out.push_back(page.name);
  return out;
}

TEST(MenuModel, PagesComeInDisplayOrderWhateverTheRegistrationOrder) {
  PanelState state;
  // The order App registers them in, with the extra pages of later features.
  register_page(
      state, "Game", [] {}, true);
  register_page(
      state, "States", [] {}, false);
  register_page(
      state, "Cheats", [] {}, false);
  register_page(
      state, "Achievements", [] {}, false);
  register_page(
      state, "Updates", [] {}, false);
  register_page(
      state, "About", [] {}, false);
  // Display, Sound and Controls are not registered above, yet they must appear between Game and
  // States.
  const auto pages = collect_pages(state, {});
  EXPECT_EQ(names(pages), (std::vector<std::string>{"Game", "Display", "Sound", "Controls", "States", "Cheats",
                                                    "Achievements", "Updates", "About"}));
  EXPECT_EQ(pages[3].description, "Keyboard and controller buttons, rumble, turbo, fast forward and shortcuts.");
  EXPECT_EQ(page_description("Elsewhere"), "");
}

TEST(MenuModel, RegisteringANameAgainReplacesItsBodyInPlace) {
  PanelState state;
  int drawn = 0;
  register_page(
      state, "About", [&] { drawn = 1; }, false);
  register_page(
      state, "Game", [] {}, true);
  register_page(
      state, "About", [&] { drawn = 2; }, true);  // the first registration's place stays
  const auto pages = collect_pages(state, {});
  ASSERT_EQ(names(pages), (std::vector<std::string>{"Game", "Display", "Sound", "Controls", "About"}));
  // About is the last entry, so back() reaches its body; 2 shows that the second registration's
  // body runs, not the first's.
  pages.back().body();
  EXPECT_EQ(drawn, 2);
}

TEST(MenuModel, CurrentPageFollowsRequestsAndFallsBackToTheFirst) {
  PanelState state;
  register_page(
      state, "Game", [] {}, true);
  const auto pages = collect_pages(state, {});
  EXPECT_EQ(resolve_current_page(state, pages)->name, "Game");  // nothing chosen yet
  // The request is used up when the page is resolved, so requested_page must be empty afterwards
  // while Sound stays current.
  open_menu(state, "Sound");
  EXPECT_TRUE(state.open);
  EXPECT_EQ(resolve_current_page(state, pages)->name, "Sound");
  EXPECT_TRUE(state.requested_page.empty());
  state.open = false;
  open_menu(state);  // reopening keeps the page
  EXPECT_EQ(resolve_current_page(state, pages)->name, "Sound");
  // An unknown name falls back to the first page, not to Sound, which was current until now.
  open_menu(state, "Nonsense");
  EXPECT_EQ(resolve_current_page(state, pages)->name, "Game");
}

TEST(MenuModel, WindowKeepsThreeToTwoInsideTheDisplay) {
  struct Case {
    float display_w, display_h, width, height;
  };
  // The expected sizes fit a 48 pixel margin and a 640 height limit: 400 - 48 = 352 high gives 528
  // wide, 1080 - 48 exceeds 640 and gives 960x640, and in the tall display the width, 1000 - 48 =
  // 952, decides.
  for (const Case& c : {Case{640, 400, 528, 352}, Case{1920, 1080, 960, 640}, Case{1280, 800, 960, 640},
                        Case{1000, 2000, 952, 952 / 1.5f}, Case{3840, 600, 828, 552}}) {
    const MenuSize size = menu_window_size(c.display_w, c.display_h);
    EXPECT_FLOAT_EQ(size.width, c.width) << c.display_w << "x" << c.display_h;
    EXPECT_FLOAT_EQ(size.height, c.height) << c.display_w << "x" << c.display_h;
  }
  // 0.24 * 960 = 230.4 beats 11 * 17 = 187; at 528 the share is just 126.72, so 187 wins.
  EXPECT_FLOAT_EQ(nav_column_width(960, 17), 230.4f);
  EXPECT_FLOAT_EQ(nav_column_width(528, 17), 187.0f);  // 11 font heights win on a small window
}

struct NavFixture : ::testing::Test {
  NavFixture() {
    state.current_page = "Sound";
    // Each row pairs a focus id with its page: 10 has none, 11 and 12 both lead to Game, and 14 is
    // the current page's row. Ids 98 and 99, used below, match no row.
    state.previous_nav_rows = {{10, ""}, {11, "Game"}, {12, "Game"}, {13, "Display"}, {14, "Sound"}};
  }
  PanelState state;
};

TEST_F(NavFixture, RowsOpenTheirPageOnRightAndCloseOnBack) {
  EXPECT_EQ(navigation_key(state, 13, false, NavKey::right).kind, NavAction::open_page);
  EXPECT_EQ(navigation_key(state, 13, false, NavKey::right).page, "Display");
  EXPECT_EQ(navigation_key(state, 11, false, NavKey::right).page, "Game");           // "Settings": the first page
  EXPECT_EQ(navigation_key(state, 10, false, NavKey::right).kind, NavAction::none);  // "Close" has no page
  EXPECT_EQ(navigation_key(state, 14, false, NavKey::back).kind, NavAction::close_menu);
  EXPECT_EQ(navigation_key(state, 14, false, NavKey::left).kind, NavAction::none);
}

TEST_F(NavFixture, BackInsideAPageReturnsToItsRowFirst) {
  EXPECT_EQ(navigation_key(state, 99, true, NavKey::back).kind, NavAction::focus_current_row);
  EXPECT_EQ(navigation_key(state, 99, false, NavKey::back).kind, NavAction::none);  // focus nowhere known
}

TEST_F(NavFixture, LeftThatDoesNotMoveTheFocusReturnsAfterThreeFrames) {
  EXPECT_EQ(navigation_key(state, 99, true, NavKey::left).kind, NavAction::none);
  EXPECT_FALSE(pending_left_expired(state, 99));
  EXPECT_FALSE(pending_left_expired(state, 99));
  EXPECT_TRUE(pending_left_expired(state, 99));
  EXPECT_FALSE(pending_left_expired(state, 99));  // fires once

  // A second press starts a new wait. The change to 98 must cancel it, or the next call, the
  // third, would fire.
  navigation_key(state, 99, true, NavKey::left);
  EXPECT_FALSE(pending_left_expired(state, 99));
  EXPECT_FALSE(pending_left_expired(state, 98));  // the page moved the focus left
  EXPECT_FALSE(pending_left_expired(state, 98));
  EXPECT_FALSE(pending_left_expired(state, 98));
}

}  // namespace
}  // namespace quillmere
