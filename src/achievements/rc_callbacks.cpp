// What rcheevos calls back into: memory reads, server calls over the HTTP client, and events
// turned into notifications.
#include "achievements/achievements_impl.h"
#include "achievements/memory_map.h"

#include "net/http.h"
#include "storage/config.h"
#include "storage/settings_registry.h"

#include <rc_api_request.h>

namespace quillmere::achievements_detail {
namespace {

// Connects rcheevos to the rest of the program through the Impl stored as the client's user data.
// Memory reads go to the attached machine, server calls go out over HTTP and return through
// rcheevos' callback, and on_event turns events into notifications or, for a reset, into a flag.
// Because an answer can arrive after the Impl is gone, server_call captures its shared alive flag
// and checks it first.
Achievements::Impl* impl_of(rc_client_t* client) {
  return static_cast<Achievements::Impl*>(rc_client_get_userdata(client));
}

// The state selects the locked or the unlocked picture. A failure gives an empty string, which
// notify takes as "no badge" and shows the text at once.
std::string achievement_badge(const rc_client_achievement_t* achievement, int state) {
  char url[512];
  if (rc_client_achievement_get_image_url(achievement, state, url, sizeof url) != RC_OK) return {};
  return url;
}

std::string game_badge(rc_client_t* client) {
  const rc_client_game_t* game = rc_client_get_game_info(client);
  char url[512];
  if (game == nullptr || rc_client_game_get_image_url(game, url, sizeof url) != RC_OK) return {};
  return url;
}

// A missing game or an empty title becomes "the game", so the completion message still reads as a
// sentence.
std::string game_title(rc_client_t* client) {
  const rc_client_game_t* game = rc_client_get_game_info(client);
  return game != nullptr && game->title != nullptr && *game->title ? game->title : "the game";
}

}  // namespace

// Returns 0 bytes when the client has no Impl. With an Impl but no attached machine the bytes are
// delivered as zeros.
std::uint32_t read_memory(std::uint32_t address, std::uint8_t* buffer, std::uint32_t count, rc_client_t* client) {
  Achievements::Impl* impl = impl_of(client);
  if (impl == nullptr) return 0;
  return achievements::read_memory(impl->attached, address, buffer, count);
}

// Returns before the answer is known; the lambda passes it on later. It captures the callback and
// its data by value, since these parameters end with this call.
void server_call(const rc_api_request_t* request, rc_client_server_callback_t callback, void* callback_data,
                 rc_client_t* client) {
  Achievements::Impl* impl = impl_of(client);
  // Without an Impl the flag starts as false, so the request is still sent but its answer is
  // dropped.
  std::shared_ptr<bool> alive = impl != nullptr ? impl->alive : std::make_shared<bool>(false);
  http::submit(request->url, request->post_data != nullptr ? request->post_data : "",
               request->content_type != nullptr ? request->content_type : "",
               [callback, callback_data, alive](http::Response response) {
                 if (!*alive) return;
                 rc_api_server_response_t answer{};
                 // No answer at all: rcheevos keeps the request and tries again later.
                 answer.http_status_code =
                     response.status == 0 ? RC_API_SERVER_RESPONSE_RETRYABLE_CLIENT_ERROR : response.status;
                 // With no body, the HTTP client's error text takes its place. Both choices are
                 // strings inside response, so the reference makes no copy and the pointer stays
                 // valid through the callback.
                 const std::string& body =
                     response.body.empty() && !response.error.empty() ? response.error : response.body;
                 answer.body = body.c_str();
                 answer.body_length = body.size();
                 callback(&answer, callback_data);
               });
}

// Runs inside rcheevos' own call. Settings are read from the config for each event, so the page's
// switches need no further wiring; the completion, server error and connection notices depend on
// none of them.
void on_event(const rc_client_event_t* event, rc_client_t* client) {
  Achievements::Impl* impl = impl_of(client);
  if (impl == nullptr) return;
  Config& config = impl->config;
  bool leaderboards = read_setting(config, settings::ra_notify_leaderboards);
  const rc_client_achievement_t* achievement = event->achievement;
  const rc_client_leaderboard_t* leaderboard = event->leaderboard;
  // Gives an empty text when the event carries no leaderboard or its title is null.
  auto leaderboard_title = [&] { return leaderboard != nullptr && leaderboard->title ? leaderboard->title : ""; };

  switch (event->type) {
    case RC_CLIENT_EVENT_ACHIEVEMENT_TRIGGERED:
      if (achievement != nullptr && read_setting(config, settings::ra_notify_unlocks)) {
        // Ten points and the description "Win a race" give "10 points. Win a race"; a single point
        // gives "1 point. ".
        std::string text = std::to_string(achievement->points) + (achievement->points == 1 ? " point. " : " points. ") +
                           (achievement->description ? achievement->description : "");
        impl->notify(achievement->title ? achievement->title : "", text,
                     achievement_badge(achievement, RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED), 5000, 3);
      }
      break;
    case RC_CLIENT_EVENT_LEADERBOARD_STARTED:
      // The empty badge URL makes notify show this at once instead of waiting for a picture.
      if (leaderboards) impl->notify("Leaderboard attempt started", leaderboard_title(), "", 2500, 0);
      break;
    case RC_CLIENT_EVENT_LEADERBOARD_FAILED:
      if (leaderboards) impl->notify("Leaderboard attempt failed", leaderboard_title(), "", 2500, 0);
      break;
    case RC_CLIENT_EVENT_LEADERBOARD_SUBMITTED:
      if (leaderboards && leaderboard != nullptr) {
        impl->notify(std::string("Submitted ") + (leaderboard->tracker_value ? leaderboard->tracker_value : ""),
                     leaderboard_title(), "", 3500, 1);
      }
      break;
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_SHOW:
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_UPDATE: {
      if (achievement == nullptr || !read_setting(config, settings::ra_notify_progress)) break;
      // Limits progress notices to one per achievement in 3000 ms. If one is shown at 10000, an
      // update at 12500 is skipped and one at 13000 is shown.
      std::int64_t now = impl->now_ms();
      auto last = impl->progress_shown_ms.find(achievement->id);
      if (last != impl->progress_shown_ms.end() && now - last->second < 3000) break;
      // Set only when a notice is shown. If skipped updates counted too, steady progress would
      // keep pushing the next notice back.
      impl->progress_shown_ms[achievement->id] = now;
      impl->notify(achievement->title ? achievement->title : "",
                   std::string("Progress: ") + achievement->measured_progress,
                   achievement_badge(achievement, achievement->state), 2000, 0);
      break;
    }
    case RC_CLIENT_EVENT_LEADERBOARD_SCOREBOARD:
      if (leaderboards && event->leaderboard_scoreboard != nullptr) {
        const auto* board = event->leaderboard_scoreboard;
        impl->notify("Rank " + std::to_string(board->new_rank) + " of " + std::to_string(board->num_entries),
                     leaderboard_title(), "", 3500, 0);
      }
      break;
    // Only notes the request, so the game is not restarted while rcheevos is still inside this
    // call.
    case RC_CLIENT_EVENT_RESET: impl->restart_pending = true; break;
    case RC_CLIENT_EVENT_GAME_COMPLETED:
      // The same event covers both modes; the client's current hardcore setting picks the word.
      impl->notify((rc_client_get_hardcore_enabled(client) ? "Mastered " : "Completed ") + game_title(client),
                   "Every achievement unlocked. Congratulations!", game_badge(client), 7000, 3);
      break;
    case RC_CLIENT_EVENT_SERVER_ERROR:
      if (event->server_error != nullptr) {
        // The server's message is used when there is one; a null or empty one gets a general
        // sentence.
        const char* message = event->server_error->error_message;
        impl->notify("RetroAchievements error",
                     message != nullptr && *message ? message : "The server refused a request.", "", 5000, 2);
      }
      break;
    case RC_CLIENT_EVENT_DISCONNECTED:
      impl->notify("RetroAchievements is offline", "Unlocks are kept and sent when the connection is back.", "", 5000,
                   2);
      break;
    case RC_CLIENT_EVENT_RECONNECTED:
      impl->notify("RetroAchievements is back online", "Pending unlocks were sent.", "", 3500, 1);
      break;
    case RC_CLIENT_EVENT_SUBSET_COMPLETED:
      if (event->subset != nullptr) {
        const rc_client_subset_t* subset = event->subset;
        // The subset carries its badge URL itself, so no lookup is needed. A null URL becomes
        // empty and the text is shown without a picture.
        impl->notify(std::string("Completed ") + (subset->title && *subset->title ? subset->title : "a set"),
                     "Every achievement in this set unlocked.", subset->badge_url ? subset->badge_url : "", 6000, 3);
      }
      break;
    default: break;  // challenge indicators, hiding the progress indicator, trackers
  }
}

}  // namespace quillmere::achievements_detail
