// The Achievements page, drawn each frame from the achievements client's state.
#include "achievements/achievements_page.h"

#include "achievements/achievements.h"
#include "net/http.h"
#include "platform/credential_store.h"
#include "storage/config.h"
#include "storage/settings_registry.h"
#include "ui/widgets.h"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <rc_client.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {
namespace {

// Draws the Achievements page afresh each frame, keeping no copy of settings or account data:
// widgets read the config and the achievements client, and a click writes back to them at once.
// achievements_page handles the on/off switch, then shows either sign_in_form or
// signed_in_section, and the latter ends with achievement_list. Hardcore takes a detour when a
// game is loaded: options_popup only raises confirm_hardcore_requested, and hardcore_confirmation,
// which must run after it in the same ID scope, opens the question and applies the answer. Colours
// and popups are pushed and popped in pairs within each function.
const ImVec4 error_colour(248 / 255.0f, 113 / 255.0f, 113 / 255.0f, 1.0f);
const ImVec4 secondary_colour(214 / 255.0f, 184 / 255.0f, 166 / 255.0f, 1.0f);
const ImVec4 muted_colour(158 / 255.0f, 128 / 255.0f, 112 / 255.0f, 1.0f);
const ImVec4 gold_colour(247 / 255.0f, 190 / 255.0f, 40 / 255.0f, 1.0f);
const ImVec4 primary_colour(255 / 255.0f, 246 / 255.0f, 238 / 255.0f, 1.0f);

// The server's marker for a client it has not approved for hardcore.
constexpr std::uint32_t unapproved_client_marker = 101000001;

// The page's only state of its own: open the hardcore confirmation on the next frame.
bool confirm_hardcore_requested = false;

// Returns true only in the frame the player flips the switch. The value is read from the config
// every frame, so a change made elsewhere shows up without any syncing.
bool setting_switch(const char* label, Config& config, const BoolSetting& setting) {
  bool value = read_setting(config, setting);
  if (!toggle_switch(label, &value)) return false;
  write_setting(config, setting, value);
  return true;
}

// The theme's button, as wide as its label and a frame high.
float button_width(const char* label) { return ImGui::CalcTextSize(label, nullptr, true).x + 32.0f; }

// Passes the width from button_width explicitly, so the layout sums that call button_width match
// what is drawn. Text after ## is left out of the measurement.
bool button(const char* label, ButtonStyle style = ButtonStyle::secondary) {
  return theme_button(label, ImVec2(button_width(label), ImGui::GetFrameHeight()), style);
}

// The message goes in as an argument, not as the format, so a percent sign in it is printed as it
// is.
void status_line(const Achievements& achievements) {
  if (achievements.status_message().empty()) return;
  ImGui::PushStyleColor(ImGuiCol_Text, achievements.status_is_error() ? error_colour : secondary_colour);
  ImGui::TextWrapped("%s", achievements.status_message().c_str());
  ImGui::PopStyleColor();
}

// Must be called from the same ID scope as the OpenPopup in signed_in_section, as ImGui finds a
// popup by its name hashed with that scope.
void options_popup(Achievements& achievements) {
  if (!ImGui::BeginPopup("##ra_options")) return;
  Config& config = achievements.config();
  rc_client_t* client = achievements.client();
  bool hardcore = read_setting(config, settings::ra_hardcore);
  if (toggle_switch("Hardcore mode", &hardcore)) {
    // Only switching on with a game loaded needs the question. The new value is then stored
    // nowhere, so the switch reads off again in the next frame, and cancelling has nothing to
    // undo.
    if (hardcore && rc_client_is_game_loaded(client)) {
      // Turning it on restarts the game: ask first.
      confirm_hardcore_requested = true;
      ImGui::CloseCurrentPopup();
    } else {
      // The saved setting and the running client change together; with only one of them changed,
      // the switch would show a mode that is not in force.
      write_setting(config, settings::ra_hardcore, hardcore);
      rc_client_set_hardcore_enabled(client, hardcore ? 1 : 0);
    }
  }
  ImGui::PushStyleColor(ImGuiCol_Text, muted_colour);
  // The popup sizes itself to its contents, so the text needs a wrap width of its own: 28 times
  // the font size, for example 448 pixels at a 16 pixel font. TextWrapped keeps a wrap position
  // that is already set.
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
  ImGui::TextWrapped(
      "Hardcore unlocks are worth more and are marked on your profile. Loading save states is "
      "turned off while it is on (your battery save still works).");
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  // The marker is looked up like an ordinary achievement; finding it in the loaded set is what
  // brings up this warning.
  if (rc_client_get_achievement_info(client, unapproved_client_marker) != nullptr) {
    ImGui::TextColored(error_colour, "RetroAchievements does not accept hardcore unlocks from Quillmere yet.");
  }
  ImGui::Separator();
  // The results can be ignored: on_event reads these three settings again for each event, so a
  // change counts from the next event on.
  setting_switch("Show a notification when an achievement unlocks", config, settings::ra_notify_unlocks);
  setting_switch("Show progress updates", config, settings::ra_notify_progress);
  setting_switch("Show leaderboard notices", config, settings::ra_notify_leaderboards);
  ImGui::EndPopup();
}

void hardcore_confirmation(Achievements& achievements) {
  // The popup is opened here and not in options_popup, where the name would be hashed under that
  // popup's ID and BeginPopupModal below would not find it. Clearing the flag makes the request
  // open it once.
  if (confirm_hardcore_requested) {
    ImGui::OpenPopup("Turn on hardcore?");
    confirm_hardcore_requested = false;
  }
  if (!ImGui::BeginPopupModal("Turn on hardcore?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::TextUnformatted("The game restarts from the beginning. Your battery save is kept.");
  if (button("Restart in hardcore", ButtonStyle::primary)) {
    // The setting is saved before the client is switched. The client's reset event then reaches
    // on_event, which only sets restart_pending, so no game is restarted in the middle of drawing
    // this popup.
    write_setting(achievements.config(), settings::ra_hardcore, true);
    rc_client_set_hardcore_enabled(achievements.client(), 1);  // rcheevos answers with its reset event
    ImGui::CloseCurrentPopup();
  }
  same_line_if_fits(button_width("Cancel"));
  if (button("Cancel") || cancel_key_pressed()) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// Lays out one row with the account text on the left and two buttons on the right, choosing the
// longest text that fits, then draws the popups and the game's list below it.
void signed_in_section(Achievements& achievements, SDL_Renderer* renderer) {
  const rc_client_user_t* user = rc_client_get_user_info(achievements.client());
  // Without user info the name is empty and both scores are 0, so the row still draws.
  const char* name = user != nullptr && user->display_name != nullptr ? user->display_name : "";
  unsigned score = user != nullptr ? user->score : 0;
  unsigned softcore = user != nullptr ? user->score_softcore : 0;
  char long_form[192];
  char short_form[160];
  // Both forms are formatted up front, so the text drawn after a click on "Sign out" no longer
  // reads the user record. snprintf cuts an overlong name to the buffer.
  std::snprintf(long_form, sizeof long_form, "%s, %u points (%u softcore)", name, score, softcore);
  std::snprintf(short_form, sizeof short_form, "%s, %u points", name, score);

  ImGuiStyle& style = ImGui::GetStyle();
  float buttons = button_width("Options") + button_width("Sign out") + style.ItemSpacing.x;
  // With 500 pixels available, buttons of 82 and 92 and a spacing of 8, the buttons take 182 and
  // the text has 310. A long form of 340 is passed over and a short form of 250 is used.
  float room = ImGui::GetContentRegionAvail().x - buttons - style.ItemSpacing.x;
  bool long_fits = ImGui::CalcTextSize(long_form).x <= room;
  bool short_fits = ImGui::CalcTextSize(short_form).x <= room;
  if (long_fits || short_fits)
    ImGui::AlignTextToFramePadding(), ImGui::TextUnformatted(long_fits ? long_form : short_form);
  if (long_fits || short_fits) ImGui::SameLine();
  // Moves the buttons to the right edge by skipping the width they leave over. In a window too
  // narrow for them the shift is 0 instead of negative.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x - buttons));
  if (button("Options")) ImGui::OpenPopup("##ra_options");
  ImGui::SameLine();
  // The rest of the section is still drawn in this frame; achievements_page checks the sign-in
  // state again in the next one.
  if (button("Sign out")) achievements.sign_out();
  // When neither form fits beside the buttons, the long one wraps on the lines below them.
  if (!long_fits && !short_fits) ImGui::TextWrapped("%s", long_form);
  status_line(achievements);
  options_popup(achievements);
  hardcore_confirmation(achievements);
  section_heading("This game");
  achievement_list(achievements, renderer);
}

// Shows one of two views: a saved account offers a retry or a change of account and returns early;
// otherwise the name and password form is drawn.
void sign_in_form(Achievements& achievements) {
  Config& config = achievements.config();
  status_line(achievements);
  std::string saved_user = read_setting(config, settings::ra_user);
  bool signing_in = achievements.sign_in_state() == SignInState::signing_in;
  if (achievements.saved_account_offered()) {
    ImGui::Text("Saved account: %s", saved_user.c_str());
    // While the server has not answered, a second attempt would only wait beside the first.
    ImGui::BeginDisabled(signing_in);
    // The ### part alone makes the button's ID, so it stays the same widget while its label
    // changes.
    if (button(signing_in ? "Signing in...###retry" : "Try again###retry")) achievements.sign_in_with_token();
    ImGui::EndDisabled();
    same_line_if_fits(button_width("Use another account"));
    // Drawn outside the disabled block, so the player can leave the saved account even while an
    // attempt is waiting.
    if (button("Use another account")) achievements.sign_out();
    if (signing_in) {
      ImGui::PushStyleColor(ImGuiCol_Text, muted_colour);
      ImGui::TextWrapped("Waiting for RetroAchievements to answer; you can try again if it doesn't.");
      ImGui::PopStyleColor();
    }
    return;
  }
  char* user = achievements.user_input();
  // Fills in the saved name only when the buffer is empty, so a name already there is not
  // overwritten.
  if (user[0] == '\0' && !saved_user.empty()) {
    std::snprintf(user, Achievements::user_input_size, "%s", saved_user.c_str());
  }
  ImGui::TextWrapped("Sign in with your RetroAchievements account to earn achievements while you play.");
  ImGui::Separator();
  ImGui::BeginDisabled(signing_in);
  bool submit = false;
  // 320 pixels, less in a narrow window so the labels beside the inputs still show.
  const float labels = std::max(ImGui::CalcTextSize("Username").x, ImGui::CalcTextSize("Password").x);
  // With labels of 70 and a spacing of 4, 500 available pixels give 426, cut to 320; 300 give 226;
  // 150 give 76, raised to 120.
  const float input_width =
      std::clamp(ImGui::GetContentRegionAvail().x - labels - ImGui::GetStyle().ItemInnerSpacing.x, 120.0f, 320.0f);
  ImGui::SetNextItemWidth(input_width);
  // Enter in either field submits like the button. The |= always evaluates its right side; a
  // short-circuiting || would leave out the later widgets in the frame Enter is pressed.
  submit |= ImGui::InputText("Username", user, Achievements::user_input_size, ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SetNextItemWidth(input_width);
  submit |= ImGui::InputText("Password", achievements.password_input(), Achievements::password_input_size,
                             ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
  submit |= button(signing_in ? "Signing in...###sign_in" : "Sign in###sign_in", ButtonStyle::primary);
  ImGui::EndDisabled();
  // signing_in was read at the top of the function, so this check agrees with the disabled state
  // the widgets were drawn in.
  if (submit && !signing_in) achievements.sign_in();
  same_line_if_fits(button_width("Create an account"));
  if (button("Create an account")) SDL_OpenURL(retroachievements_signup_url);
  ImGui::PushStyleColor(ImGuiCol_Text, muted_colour);
  // One sentence, wrapped to the page as a whole.
  ImGui::TextWrapped(
      "Your password goes only to %s and is never saved. Quillmere keeps just the sign-in token, in "
      "%s.",
      retroachievements_domain, credentials::store_name());
  ImGui::PopStyleColor();
}

// The badge's texture, made from its pixels the first time it is drawn.
SDL_Texture* badge_texture(Badge& badge, SDL_Renderer* renderer) {
  // The pixels and size are filled in only once decode has set the state to ready.
  if (badge.state != Badge::ready || renderer == nullptr) return nullptr;
  if (badge.texture == nullptr) {
    // On little-endian machines this format lies in memory as red, green, blue, alpha, the order
    // in which decode stores the pixels. If creation fails, texture stays null and the next draw
    // tries again.
    badge.texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, badge.width, badge.height);
    if (badge.texture == nullptr) return nullptr;
    // The pitch is in bytes, four per pixel: 256 for a badge 64 pixels wide.
    SDL_UpdateTexture(badge.texture, nullptr, badge.pixels.data(), badge.width * 4);
    SDL_SetTextureBlendMode(badge.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(badge.texture, SDL_SCALEMODE_LINEAR);
  }
  return badge.texture;
}

// Sort key for the list's groups: recent unlocks first, then older unlocks, then all other groups,
// which share rank 2.
int bucket_rank(std::uint8_t type) {
  if (type == RC_CLIENT_ACHIEVEMENT_BUCKET_RECENTLY_UNLOCKED) return 0;
  if (type == RC_CLIENT_ACHIEVEMENT_BUCKET_UNLOCKED) return 1;
  return 2;
}

// Draws the badge on the left and a group with title, points, description and any progress on the
// right. It also asks for the badge, so pictures start loading when their row is first drawn.
void achievement_row(Achievements& achievements, const rc_client_achievement_t& achievement, SDL_Renderer* renderer) {
  bool unlocked = achievement.state == RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED;
  char url[512];
  std::string badge_url;
  if (rc_client_achievement_get_image_url(
          &achievement, unlocked ? RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED : RC_CLIENT_ACHIEVEMENT_STATE_ACTIVE, url,
          sizeof url) == RC_OK) {
    badge_url = url;
  }
  // Called each frame for each row; a URL that already has an entry, whether loading, ready or
  // failed, is not fetched again.
  achievements.request_badge(badge_url);
  auto found = achievements.badges().find(badge_url);
  SDL_Texture* texture = found != achievements.badges().end() ? badge_texture(found->second, renderer) : nullptr;
  if (texture != nullptr) {
    ImGui::Image(ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(texture))), ImVec2(44, 44));
  } else {
    // An empty space of the picture's size keeps the text in place when the badge arrives.
    ImGui::Dummy(ImVec2(44, 44));
  }
  ImGui::SameLine();
  ImGui::BeginGroup();
  ImGui::TextColored(unlocked ? gold_colour : primary_colour, "%s", achievement.title ? achievement.title : "");
  ImGui::SameLine();
  ImGui::Text("%u pt%s", achievement.points, achievement.points == 1 ? "" : "s");
  ImGui::TextWrapped("%s", achievement.description ? achievement.description : "");
  // The progress text is an array inside the record, so it is tested for being empty, not null.
  if (!unlocked && achievement.measured_progress[0] != '\0') {
    // ProgressBar takes a fraction, so 45 percent becomes 0.45. The empty overlay string
    // suppresses ImGui's own percentage text.
    ImGui::ProgressBar(std::clamp(achievement.measured_percent, 0.0f, 100.0f) / 100.0f, ImVec2(200, 6), "");
    ImGui::SameLine();
    ImGui::TextUnformatted(achievement.measured_progress);
  }
  ImGui::EndGroup();
  ImGui::Spacing();
}

}  // namespace

// Goes through the stages before a list exists: no ROM hash yet, then a load message with a retry
// if it failed, and it returns until the client has a game loaded.
void achievement_list(Achievements& achievements, SDL_Renderer* renderer) {
  rc_client_t* client = achievements.client();
  if (achievements.rom_md5().empty()) {
    ImGui::TextUnformatted("Start the game to see its achievements.");
    return;
  }
  if (!achievements.load_status().empty()) {
    if (achievements.load_failed()) {
      ImGui::PushStyleColor(ImGuiCol_Text, error_colour);
      ImGui::TextWrapped("%s", achievements.load_status().c_str());
      ImGui::PopStyleColor();
    } else {
      ImGui::TextWrapped("%s", achievements.load_status().c_str());
    }
  }
  // The button comes last in the condition, so it is drawn only when the load failed, no new one
  // has been requested and the player is signed in.
  if (achievements.load_failed() && !achievements.load_requested() &&
      achievements.sign_in_state() == SignInState::signed_in && button("Try again")) {
    achievements.retry_load();
  }
  if (!rc_client_is_game_loaded(client)) return;

  const rc_client_game_t* game = rc_client_get_game_info(client);
  const char* title = game != nullptr && game->title != nullptr && *game->title ? game->title : nullptr;
  rc_client_user_game_summary_t summary{};
  rc_client_get_user_game_summary(client, &summary);
  if (summary.num_core_achievements > 0) {
    ImGui::Text("%s: %u of %u unlocked, %u of %u points", title ? title : "Game", summary.num_unlocked_achievements,
                summary.num_core_achievements, summary.points_unlocked, summary.points_core);
  } else {
    ImGui::Text("%s has no achievements yet.", title ? title : "This game");
  }

  // The list is allocated by rcheevos for this frame and must be destroyed below; past the null
  // check there must be no early return.
  rc_client_achievement_list_t* list = rc_client_create_achievement_list(client, RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE,
                                                                         RC_CLIENT_ACHIEVEMENT_LIST_GROUPING_PROGRESS);
  if (list == nullptr) return;
  std::vector<const rc_client_achievement_bucket_t*> buckets;
  // Pointers into the list are sorted, leaving the list itself as rcheevos built it. They are
  // valid only until it is destroyed.
  for (std::uint32_t i = 0; i < list->num_buckets; ++i) buckets.push_back(&list->buckets[i]);
  // The stable sort keeps rcheevos' order among groups of equal rank: locked, unlocked, recently
  // unlocked becomes recently unlocked, unlocked, locked.
  std::stable_sort(buckets.begin(), buckets.end(), [](const auto* a, const auto* b) {
    return bucket_rank(a->bucket_type) < bucket_rank(b->bucket_type);
  });
  if (ImGui::BeginChild("##ra_list", ImVec2(0, 0), ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened)) {
    for (const rc_client_achievement_bucket_t* bucket : buckets) {
      // A group holding nothing but the marker is skipped before its heading is drawn; the check
      // in the inner loop drops the marker from a group with real achievements.
      if (bucket->num_achievements == 1 && bucket->achievements[0]->id == unapproved_client_marker) continue;
      ImGui::SeparatorText(bucket->label != nullptr ? bucket->label : "");
      for (std::uint32_t i = 0; i < bucket->num_achievements; ++i) {
        const rc_client_achievement_t* achievement = bucket->achievements[i];
        if (achievement->id == unapproved_client_marker) continue;
        achievement_row(achievements, *achievement, renderer);
      }
    }
  }
  // ImGui needs EndChild even when BeginChild returned false, so it stands outside the if.
  ImGui::EndChild();
  rc_client_destroy_achievement_list(list);
}

void achievements_page(Achievements& achievements, SDL_Renderer* renderer) {
  Config& config = achievements.config();
  section_heading("RetroAchievements");  // a card like the other pages'; the menu closes the last one
  if (!http::has_backend()) {
    ImGui::TextColored(error_colour, "No network library was found, so RetroAchievements cannot connect.");
    ImGui::Separator();
  }
  // Read once, before the switch can start a sign-in, so the label and the section drawn below
  // agree within the frame.
  bool signed_in = achievements.sign_in_state() == SignInState::signed_in;
  bool enabled = read_setting(config, settings::ra_enabled);
  // One id for both labels, so the switch keeps the keyboard focus when its label changes.
  if (toggle_switch(
          signed_in && enabled ? "Achievements on###ra_enabled" : "Earn achievements while playing###ra_enabled",
          &enabled)) {
    write_setting(config, settings::ra_enabled, enabled);
    // Switching on tries the saved sign-in token before asking for the game's set again; switching
    // off stops loading.
    if (enabled) {
      achievements.sign_in_with_token();
      achievements.retry_load();
    } else {
      achievements.stop_loading();
    }
  }
  // The switch has already updated enabled, so turning it off hides the rest of the page in the
  // same frame.
  if (!enabled) return;
  if (signed_in) {
    signed_in_section(achievements, renderer);
  } else {
    sign_in_form(achievements);
  }
}

}  // namespace quillmere
