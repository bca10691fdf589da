// PLACEHOLDERS that keep the window playable until the real pieces land behind App:
// - the launcher's backdrop (the paused or attract machine's picture covering the window),
// - the first-run and launcher windows (plain Dear ImGui windows).
// Each function here is replaced by its real counterpart and then removed.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmere {

class App;

void placeholder_draw_backdrop(SDL_Renderer* renderer, SDL_Texture* picture);

void placeholder_first_run_window(App& app);
void placeholder_launcher_window(App& app);

}  // namespace quillmere
