// Short notices (toasts) in the top-right corner that fade out on their own: save-state results,
// achievement unlocks, sign-in and update notices. One queue for the whole process; main thread only
// (work on other threads hands its results to the main thread first).
#pragma once

#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace quillmere {

// The colour of the dot beside the title says what kind of notice it is.
enum class ToastKind {
  info = 0,         // accent
  success = 1,      // green
  error = 2,        // red: errors and warnings
  celebration = 3,  // gold, a larger dot: achievement unlocks
};

// Queues a notice. `rgba` (8 bits a channel, rows top to bottom) is copied when given with both
// sizes positive; durations below 500 ms count as 500 ms. At most 32 notices wait; the oldest go.
void post_toast(std::string title, std::string detail = {}, const std::uint8_t* rgba = nullptr, int width = 0,
                int height = 0, int duration_ms = 4000, ToastKind kind = ToastKind::info);

// Draws the visible notices (at most four) and drops the finished ones; once per frame, after the
// other windows and before rendering.
void draw_toasts();

// True while any notice is queued (the main loop keeps drawing frames for them).
bool has_toasts();

// The renderer that makes the pictures' textures; null releases every texture (at shutdown).
void set_toast_renderer(SDL_Renderer* renderer);

// The queue's rules, apart from drawing; exposed for tests.
namespace toast_detail {

inline constexpr std::size_t max_queued = 32;
inline constexpr std::size_t max_visible = 4;
inline constexpr std::uint64_t ms = 1000000;  // nanoseconds
inline constexpr std::uint64_t fade_ns = 250 * ms;

struct Toast {
  std::string title;
  std::string detail;
  std::vector<std::uint8_t> picture;  // RGBA
  int picture_width = 0, picture_height = 0;
  std::uint64_t duration_ns = 0;
  ToastKind kind = ToastKind::info;
  unsigned serial = 0;         // names the toast's window
  std::uint64_t start_ns = 0;  // 0 until shown
  SDL_Texture* texture = nullptr;
};

std::deque<Toast>& queue();
// Removes the finished notices and starts the first waiting ones among the front four.
void expire_and_start(std::uint64_t now_ns);
// Opacity of a started notice: fades in over 250 ms, holds for its duration, fades out over 250 ms.
float fade(const Toast& toast, std::uint64_t now_ns);
// The picture's drawn size: 80 high, at most 140 wide.
ImVec2 picture_size(int width, int height);
// Empties the queue, releasing textures.
void clear();

}  // namespace toast_detail

}  // namespace quillmere
