// One SDL3 window with the SDL renderer, one Dear ImGui frame drawn through both back ends, and a
// pixel read back: proves the interface stack the program is built on links and runs here.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

namespace {

struct SdlVideo {
  SdlVideo() {
    // The offscreen driver needs no display server; tests must run on a bare CI machine.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    ok = SDL_Init(SDL_INIT_VIDEO);
  }
  ~SdlVideo() { SDL_Quit(); }
  bool ok = false;
};

TEST(Stack, ImGuiFrameRendersThroughSdlRenderer) {
  SdlVideo video;
  ASSERT_TRUE(video.ok) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("stack", 64, 48, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Renderer* renderer = SDL_CreateRenderer(window, "software");
  ASSERT_NE(renderer, nullptr) << SDL_GetError();

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ASSERT_TRUE(ImGui_ImplSDL3_InitForSDLRenderer(window, renderer));
  ASSERT_TRUE(ImGui_ImplSDLRenderer3_Init(renderer));

  ImGui_ImplSDLRenderer3_NewFrame();
  ImGui_ImplSDL3_NewFrame();
  ImGui::NewFrame();
  // A pure red rectangle over the whole window, drawn by ImGui itself.
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(64, 48), IM_COL32(255, 0, 0, 255));
  ImGui::Render();

  SDL_SetRenderDrawColor(renderer, 0, 0, 255, 255);
  SDL_RenderClear(renderer);
  ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);

  SDL_Rect one_pixel{10, 10, 1, 1};
  SDL_Surface* read = SDL_RenderReadPixels(renderer, &one_pixel);
  ASSERT_NE(read, nullptr) << SDL_GetError();
  Uint8 r = 0, g = 0, b = 0, a = 0;
  ASSERT_TRUE(SDL_ReadSurfacePixel(read, 0, 0, &r, &g, &b, &a)) << SDL_GetError();
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  SDL_DestroySurface(read);

  ImGui_ImplSDLRenderer3_Shutdown();
  ImGui_ImplSDL3_Shutdown();
  ImGui::DestroyContext();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}

}  // namespace
