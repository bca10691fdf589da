// The "Achievements" page of the settings menu: switching achievements on, signing in and out,
// hardcore mode and notification options, and the game's achievements with badges and progress.
#pragma once

struct SDL_Renderer;

namespace quillmere {

class Achievements;

// The site named in the sign-in form and the page that creates an account there.
inline constexpr const char* retroachievements_domain = "retroachievements.org";
inline constexpr const char* retroachievements_signup_url = "https://retroachievements.org/createaccount.php";

// Draws the page; the renderer makes the badge textures.
void achievements_page(Achievements& achievements, SDL_Renderer* renderer);
// The list section, drawn at the end of the page while signed in.
void achievement_list(Achievements& achievements, SDL_Renderer* renderer);

}  // namespace quillmere
