// Where the RetroAchievements sign-in token is kept between runs: the desktop keyring (Secret
// Service, through libsecret), one item per user name. The password is never kept; the token
// is never written to a file or the settings. With no keyring reachable nothing is stored and
// the user signs in again next time.
#pragma once

#include <optional>
#include <string>

namespace quillmere {

class Config;

namespace credentials {

// The item's label, which keyring managers show: "Quillmere/RetroAchievements/" + user.
std::string target_name(const std::string& user);

// The settings are part of the interface so a store kept beside them stays possible; the
// keyring does not need them.
std::optional<std::string> load_token(const Config& settings, const std::string& user);
bool save_token(Config& settings, const std::string& user, const std::string& token);
void erase_token(Config& settings, const std::string& user);
// Named in the sign-in form: "just the sign-in token, in the desktop keyring."
const char* store_name();

}  // namespace credentials
}  // namespace quillmere
