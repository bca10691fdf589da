// The baseline for the window's CPU cost: a bare SDL program that only uploads a 240 x 160 texture
// and draws it to a window at the game's 59.73 frames per second, with the same renderer request
// (default driver, vsync) and the same sleep to the next frame time as Quillmere. bench/window_cpu.sh runs it beside
// the real program.
//
//   bare_window <width> <height> <frames>
#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const int width = argc > 1 ? std::atoi(argv[1]) : 960;
  const int height = argc > 2 ? std::atoi(argv[2]) : 640;
  const long frames = argc > 3 ? std::atol(argv[3]) : 600;
  if (!SDL_Init(SDL_INIT_VIDEO)) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare", width, height, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, nullptr) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderVSync(renderer, 1);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 240, 160);
  SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
  std::vector<std::uint32_t> pixels(240 * 160);

  constexpr std::uint64_t frame_ns = 16742706;
  std::uint64_t next = SDL_GetTicksNS();
  for (long frame = 0; frame < frames; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    // A changing picture, so every upload carries new pixels.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | std::uint32_t(i * 7 + frame * 3);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 240 * 4);
    SDL_RenderClear(renderer);
    const int k = std::max(1, std::min(width / 240, height / 160));
    const SDL_FRect target{float((width - 240 * k) / 2), float((height - 160 * k) / 2), float(240 * k), float(160 * k)};
    SDL_RenderTexture(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
    // Paced like Quillmere: a precise sleep to the next frame time, whatever vsync does.
    next += frame_ns;
    const std::uint64_t now = SDL_GetTicksNS();
    if (now < next) SDL_DelayPrecise(next - now);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
