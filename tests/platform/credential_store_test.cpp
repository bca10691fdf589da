// The token store against a real Secret Service (gnome-keyring-daemon in a private D-Bus
// session, see with_private_keyring.sh), and with no keyring reachable at all.
#include "platform/credential_store.h"
#include "storage/config.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace quillmere::credentials {
namespace {

// What a command prints, as another program would see the keyring. The command runs under a UTF-8
// locale: GLib tools refuse a name outside ASCII given on the command line under the POSIX one, as
// on a machine with no LANG set.
std::string command_output(const std::string& command) {
  std::string text;
  const std::string in_utf8 = "LC_ALL=C.UTF-8 " + command;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(in_utf8.c_str(), "r"), pclose);
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) text += buffer;
  return text;
}

class Keyring : public ::testing::Test {
 protected:
  Config settings{DataFolder{test::fresh_folder()}};
};

TEST_F(Keyring, KeepsOneTokenPerUserUntilErased) {
  ASSERT_TRUE(save_token(settings, "alice", "token-of-alice"));
  ASSERT_TRUE(save_token(settings, "bob", "token-of-bob"));
  EXPECT_EQ(load_token(settings, "alice"), "token-of-alice");
  EXPECT_EQ(load_token(settings, "bob"), "token-of-bob");
  EXPECT_EQ(load_token(settings, "carol"), std::nullopt);

  erase_token(settings, "alice");
  EXPECT_EQ(load_token(settings, "alice"), std::nullopt);
  EXPECT_EQ(load_token(settings, "bob"), "token-of-bob");
  erase_token(settings, "alice");  // a missing item is no error
  erase_token(settings, "bob");
}

TEST_F(Keyring, SavingAgainReplacesTheToken) {
  ASSERT_TRUE(save_token(settings, "dora", "first"));
  ASSERT_TRUE(save_token(settings, "dora", "second"));
  EXPECT_EQ(load_token(settings, "dora"), "second");
  EXPECT_EQ(command_output("secret-tool search --all application Quillmere user dora 2>&1 | grep -c '^label'"), "1\n");
  erase_token(settings, "dora");
}

TEST_F(Keyring, OtherToolsFindTheItemByItsAttributesAndLabel) {
  const std::string user = "J\xC3\xBCrgen";  // a name outside ASCII
  ASSERT_TRUE(save_token(settings, user, "t0k3n"));
  EXPECT_EQ(command_output("secret-tool lookup application Quillmere service RetroAchievements user '" + user + "'"),
            "t0k3n");
  std::string listing = command_output("secret-tool search application Quillmere user '" + user + "' 2>&1");
  EXPECT_NE(listing.find("label = Quillmere/RetroAchievements/" + user), std::string::npos) << listing;
  erase_token(settings, user);
}

TEST_F(Keyring, EmptyTokenIsStoredAsEmpty) {
  ASSERT_TRUE(save_token(settings, "erin", ""));
  EXPECT_EQ(load_token(settings, "erin"), "");
  erase_token(settings, "erin");
}

// Run with DBUS_SESSION_BUS_ADDRESS pointing nowhere.
TEST(NoKeyring, NothingIsStoredAndNothingFound) {
  Config settings{DataFolder{test::fresh_folder()}};
  EXPECT_FALSE(save_token(settings, "alice", "token-of-alice"));
  EXPECT_EQ(load_token(settings, "alice"), std::nullopt);
  erase_token(settings, "alice");
  EXPECT_STREQ(store_name(), "the desktop keyring");
  EXPECT_EQ(target_name("alice"), "Quillmere/RetroAchievements/alice");
}

}  // namespace
}  // namespace quillmere::credentials
