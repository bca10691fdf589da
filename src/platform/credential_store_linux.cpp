// The credential store on the desktop keyring through libsecret. Items carry the attributes
// application, service and user, so `secret-tool lookup application Quillmere service
// RetroAchievements user NAME` finds them; the secret is the raw token.
#include "platform/credential_store.h"

#include <libsecret/secret.h>

namespace quillmere::credentials {
namespace {

// Matched by attributes alone, so items stay findable whatever tool wrote them.
const SecretSchema* token_schema() {
  static const SecretSchema schema = {
      "org.quillmere.RetroAchievements",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return &schema;
}

// Errors say only that the keyring could not be reached; they never carry the secret, and
// callers report nothing beyond the return value.
void drop(GError* error) {
  if (error != nullptr) g_error_free(error);
}

}  // namespace

std::string target_name(const std::string& user) { return "Quillmere/RetroAchievements/" + user; }

std::optional<std::string> load_token(const Config&, const std::string& user) {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(token_schema(), nullptr, &error, "application", "Quillmere", "service",
                                              "RetroAchievements", "user", user.c_str(), nullptr);
  drop(error);
  if (secret == nullptr) return std::nullopt;
  std::string token(secret);
  secret_password_free(secret);  // wipes the copy libsecret held
  return token;
}

bool save_token(Config&, const std::string& user, const std::string& token) {
  GError* error = nullptr;
  gboolean stored = secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, target_name(user).c_str(),
                                               token.c_str(), nullptr, &error, "application", "Quillmere", "service",
                                               "RetroAchievements", "user", user.c_str(), nullptr);
  drop(error);
  return stored == TRUE;
}

void erase_token(Config&, const std::string& user) {
  GError* error = nullptr;
  secret_password_clear_sync(token_schema(), nullptr, &error, "application", "Quillmere", "service",
                             "RetroAchievements", "user", user.c_str(), nullptr);
  drop(error);
}

const char* store_name() { return "the desktop keyring"; }

}  // namespace quillmere::credentials
