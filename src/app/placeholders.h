// PLACEHOLDERS that keep the window playable until the real pieces land behind App:
// - frame pacing and audio output (one frame per pass, a plain sleep without vsync, samples pushed
//   into the stream),
// - the presentation object (the game texture letterboxed in whole multiples, a debug-font caption,
//   the window screenshot),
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

int placeholder_frames_this_pass();
// Sleeps until `next_ns` and moves it one GBA frame on; a long stall restarts the count.
void placeholder_sleep_to_next_frame(std::uint64_t& next_ns);
void placeholder_queue_audio(SDL_AudioStream* stream, const std::vector<std::int16_t>& samples, int multiplier,
                             float gain);

// Stands in for the presentation object: plain colours, whole multiples, letterboxed.
class PlaceholderPresenter {
public:
    explicit PlaceholderPresenter(SDL_Renderer* renderer);
    ~PlaceholderPresenter();
    PlaceholderPresenter(const PlaceholderPresenter&) = delete;
    PlaceholderPresenter& operator=(const PlaceholderPresenter&) = delete;
    // Converts and uploads a 240 x 160 BGR555 picture, then draws it.
    void draw_frame(const std::uint16_t* pixels);
    // Draws the last uploaded picture.
    void redraw();

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    std::vector<std::uint32_t> converted_;
};

void placeholder_draw_backdrop(SDL_Renderer* renderer, SDL_Texture* picture);
void placeholder_draw_caption(SDL_Renderer* renderer, const std::string& text);
void placeholder_save_screenshot(SDL_Renderer* renderer, const std::filesystem::path& path);

void placeholder_first_run_window(App& app);
void placeholder_launcher_window(App& app);

}  // namespace quillmere
