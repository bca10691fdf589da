// The per-user data folder follows the freedesktop rule for $XDG_DATA_HOME: only an absolute value
// counts, so an empty or relative one never puts settings and saves below the working folder.
#include "platform/platform.h"

#include "desktop_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quillmere {
namespace {

TEST(UserDataDir, AbsoluteXdgDataHomeElseTheHomeFolder) {
  const auto folder = test::fresh_folder();
  test::use_private_desktop(folder);
  const auto work = folder / "work";
  std::filesystem::create_directories(work);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(work);
  const std::filesystem::path below_home = folder / "home" / ".local" / "share" / "Org" / "App";
  const std::string absolute = (folder / "data").string();
  struct Case {
    const char* value;  // null: unset
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {absolute.c_str(), folder / "data" / "Org" / "App"},
      {"", below_home},
      {"relative/share", below_home},
      {nullptr, below_home},
  };
  for (const Case& c : cases) {
    if (c.value) setenv("XDG_DATA_HOME", c.value, 1);
    else unsetenv("XDG_DATA_HOME");
    const std::string shown = c.value ? c.value : "(unset)";
    EXPECT_EQ(platform::user_data_dir("Org", "App"), c.expected) << shown;
    EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << shown;
  }
  EXPECT_TRUE(std::filesystem::is_empty(work)) << "nothing below the working folder";
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace quillmere
