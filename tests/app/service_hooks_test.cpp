// Achievement notices as notifications, and the updater's exit that saves the game first.
#include "app/service_hooks.h"

#include "core/machine.h"
#include "support/fake_session_actions.h"
#include "support/temp_folder.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

TEST(AchievementNotices, EachKindBecomesItsNotificationWithTheBadge) {
  const struct {
    int kind;
    ToastKind toast;
    const char* title;  // a notice of that kind from the achievements client
  } cases[] = {
      {0, ToastKind::info, "Leaderboard attempt started"},
      {1, ToastKind::success, "Signed in to RetroAchievements"},
      {2, ToastKind::error, "Hardcore mode"},
      {3, ToastKind::celebration, "Pocket Money"},
  };
  const std::vector<std::uint8_t> badge(2 * 3 * 4, 0x7F);  // 2 x 3 RGBA
  const Achievements::ToastSink sink = achievement_toasts();
  for (const auto& c : cases) {
    toast_detail::clear();
    sink(c.title, "detail", badge.data(), 2, 3, 5000, c.kind);
    ASSERT_EQ(toast_detail::queue().size(), 1u) << c.title;
    const toast_detail::Toast& toast = toast_detail::queue().front();
    EXPECT_EQ(toast.title, c.title);
    EXPECT_EQ(toast.detail, "detail");
    EXPECT_EQ(toast.kind, c.toast) << c.title;
    EXPECT_EQ(toast.picture, badge) << c.title;
    EXPECT_EQ(toast.picture_width, 2);
    EXPECT_EQ(toast.picture_height, 3);
    EXPECT_EQ(toast.duration_ns, 5000 * toast_detail::ms);
  }
  // A notice whose badge never arrived comes without a picture.
  toast_detail::clear();
  sink("RetroAchievements is offline", "Unlocks are kept and sent when the connection is back.", nullptr, 0, 0, 5000,
       2);
  ASSERT_EQ(toast_detail::queue().size(), 1u);
  EXPECT_TRUE(toast_detail::queue().front().picture.empty());
  toast_detail::clear();
}

TEST(UpdateExit, TheBatteryIsOnDiskBeforeTheProgramQuits) {
  const std::filesystem::path battery = test::fresh_folder() / "game.sav";
  auto machine = test::idle_machine(battery);
  machine->save_mem[0] = 0x5A;  // the game just saved
  machine->save_dirty = true;
  ASSERT_FALSE(std::filesystem::exists(battery));
  test::FakeSessionActions session;
  session.on_flush = [&] { machine->flush_save(); };

  bool battery_at_quit = false;
  save_and_quit_for_update(&session, [&] { battery_at_quit = test::read_text(battery).substr(0, 1) == "\x5A"; });
  EXPECT_TRUE(battery_at_quit);
  EXPECT_FALSE(machine->save_dirty);

  // Without a game the program still quits.
  bool quit = false;
  save_and_quit_for_update(nullptr, [&] { quit = true; });
  EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace quillmere
