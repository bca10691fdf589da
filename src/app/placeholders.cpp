// PLACEHOLDERS: see placeholders.h. Plain on purpose; each goes when its real counterpart lands.
#include "app/placeholders.h"

#include "app/app.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace quillmere {

// Clears to black first, so a null picture still leaves a black backdrop.
void placeholder_draw_backdrop(SDL_Renderer* renderer, SDL_Texture* picture) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (!picture) return;
    int out_w = 1, out_h = 1;
    SDL_GetCurrentRenderOutputSize(renderer, &out_w, &out_h);
    // Cover the window: the larger of the two scales, centred, softened and tinted.
    const float scale = std::max(float(out_w) / 240.0f, float(out_h) / 160.0f);
    // At 1920 x 1080 the scale is 8, not 6.75: the picture is 1920 x 1280 and starts at y = -100,
    // losing 100 pixels at top and bottom.
    const float w = 240.0f * scale, h = 160.0f * scale;
    const SDL_FRect target{(float(out_w) - w) / 2.0f, (float(out_h) - h) / 2.0f, w, h};
    SDL_SetTextureScaleMode(picture, SDL_SCALEMODE_LINEAR);
    SDL_SetTextureColorMod(picture, 120, 105, 150);
    SDL_RenderTexture(renderer, picture, nullptr, &target);
    // The tint stays with the texture until changed, so white goes back in; otherwise later draws
    // of the same picture would be tinted.
    SDL_SetTextureColorMod(picture, 255, 255, 255);
}

void placeholder_first_run_window(App& app) {
    const ImGuiViewport* view = ImGui::GetMainViewport();
    // Set on every pass with the pivot at the window's middle, so it stays centred as its
    // automatic size changes with the message.
    ImGui::SetNextWindowPos(view->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("##firstrun", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar);
    ImGui::TextUnformatted("To play, choose your own copy of the game.");
    if (ImGui::Button("Choose ROM...")) app.open_rom_dialog();
    // Passed through %s, so a percent sign in the message is printed and not read as a format.
    if (!app.rom_message().empty()) ImGui::TextWrapped("%s", app.rom_message().c_str());
    if (ImGui::Button("Quit")) app.quit();
    ImGui::End();
}

void placeholder_launcher_window(App& app) {
    const ImGuiViewport* view = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("##launcher", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar);
    // start_game serves both Resume and Play; only the paused branch offers a restart.
    if (app.game_paused()) {
        if (ImGui::Button("Resume")) app.start_game();
        if (ImGui::Button("Restart")) app.restart_game();
    } else if (ImGui::Button("Play")) {
        app.start_game();
    }
    if (ImGui::Button("Settings")) app.menu().open();
    ImGui::SameLine();
    if (ImGui::Button("Quit")) app.quit();
    if (!app.rom_message().empty()) ImGui::TextWrapped("%s", app.rom_message().c_str());
    const TimedNotice& notice = app.timed_notice();
    // An expired notice is skipped here, not cleared.
    if (!notice.text.empty() && SDL_GetTicksNS() < notice.expires_ns) ImGui::TextWrapped("%s", notice.text.c_str());
    ImGui::End();
}

}  // namespace quillmere
