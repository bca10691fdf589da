// PLACEHOLDERS: see placeholders.h. Plain on purpose; each goes when its real counterpart lands.
#include "app/placeholders.h"

#include "app/app.h"
#include "base/file_io.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace quillmere {
namespace {

constexpr std::uint64_t gba_frame_ns = 16742706;
constexpr std::uint64_t resync_after_ns = 5 * gba_frame_ns;
constexpr int queue_ceiling_bytes = 26212;

SDL_FRect centred(float width, float height, int out_w, int out_h) {
    return {float((out_w - int(width)) / 2), float((out_h - int(height)) / 2), width, height};
}

}  // namespace

int placeholder_frames_this_pass() { return 1; }

void placeholder_sleep_to_next_frame(std::uint64_t& next_ns) {
    next_ns += gba_frame_ns;
    const std::uint64_t now = SDL_GetTicksNS();
    if (now < next_ns) SDL_DelayPrecise(next_ns - now);
    else if (now - next_ns > resync_after_ns) next_ns = now;
}

void placeholder_queue_audio(SDL_AudioStream* stream, const std::vector<std::int16_t>& samples, int multiplier,
                             float gain) {
    if (!stream || samples.empty()) return;
    if (SDL_GetAudioStreamQueued(stream) >= multiplier * queue_ceiling_bytes) return;
    SDL_SetAudioStreamGain(stream, gain);
    SDL_PutAudioStreamData(stream, samples.data(), int(samples.size() * sizeof(std::int16_t)));
}

PlaceholderPresenter::PlaceholderPresenter(SDL_Renderer* renderer) : renderer_(renderer), converted_(240 * 160) {
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 240, 160);
    if (texture_) SDL_SetTextureScaleMode(texture_, SDL_SCALEMODE_NEAREST);
}

PlaceholderPresenter::~PlaceholderPresenter() {
    if (texture_) SDL_DestroyTexture(texture_);
}

void PlaceholderPresenter::draw_frame(const std::uint16_t* pixels) {
    if (pixels && texture_) {
        // Each 5-bit channel c becomes (c << 3) | (c >> 2), as in the frame dumps.
        auto widen = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
        for (std::size_t i = 0; i < converted_.size(); ++i) {
            const std::uint32_t p = pixels[i];
            converted_[i] = 0xFF000000u | widen(p & 31) << 16 | widen((p >> 5) & 31) << 8 | widen((p >> 10) & 31);
        }
        SDL_UpdateTexture(texture_, nullptr, converted_.data(), 240 * 4);
    }
    redraw();
}

void PlaceholderPresenter::redraw() {
    SDL_Renderer* renderer = renderer_;
    SDL_Texture* picture = texture_;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (!picture) return;
    int out_w = 1, out_h = 1;
    SDL_GetCurrentRenderOutputSize(renderer, &out_w, &out_h);
    const int k = std::min(out_w / 240, out_h / 160);
    SDL_FRect target;
    if (k >= 1) {
        target = centred(float(240 * k), float(160 * k), out_w, out_h);
    } else {
        const float f = std::min(float(out_w) / 240.0f, float(out_h) / 160.0f);
        target = centred(std::max(1.0f, 240.0f * f), std::max(1.0f, 160.0f * f), out_w, out_h);
    }
    SDL_RenderTexture(renderer, picture, nullptr, &target);
}

void placeholder_draw_backdrop(SDL_Renderer* renderer, SDL_Texture* picture) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (!picture) return;
    int out_w = 1, out_h = 1;
    SDL_GetCurrentRenderOutputSize(renderer, &out_w, &out_h);
    // Cover the window: the larger of the two scales, centred, softened and tinted.
    const float scale = std::max(float(out_w) / 240.0f, float(out_h) / 160.0f);
    const float w = 240.0f * scale, h = 160.0f * scale;
    const SDL_FRect target{(float(out_w) - w) / 2.0f, (float(out_h) - h) / 2.0f, w, h};
    SDL_SetTextureScaleMode(picture, SDL_SCALEMODE_LINEAR);
    SDL_SetTextureColorMod(picture, 120, 105, 150);
    SDL_RenderTexture(renderer, picture, nullptr, &target);
    SDL_SetTextureColorMod(picture, 255, 255, 255);
}

void placeholder_draw_caption(SDL_Renderer* renderer, const std::string& text) {
    int out_w = 1, out_h = 1;
    SDL_GetCurrentRenderOutputSize(renderer, &out_w, &out_h);
    const float box_w = float(text.size() * 8 + 12), box_h = 20.0f;
    const SDL_FRect box{6.0f, float(out_h) - box_h - 6.0f, box_w, box_h};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 10, 20, 48, 220);
    SDL_RenderFillRect(renderer, &box);
    SDL_SetRenderDrawColor(renderer, 226, 214, 150, 255);
    SDL_RenderDebugText(renderer, box.x + 6.0f, box.y + 6.0f, text.c_str());
}

void placeholder_save_screenshot(SDL_Renderer* renderer, const std::filesystem::path& path) {
    SDL_Surface* pixels = SDL_RenderReadPixels(renderer, nullptr);
    bool saved = false;
    if (pixels) {
        SDL_IOStream* memory = SDL_IOFromDynamicMem();
        if (memory && SDL_SaveBMP_IO(pixels, memory, false)) {
            const auto* data = static_cast<const std::uint8_t*>(
                SDL_GetPointerProperty(SDL_GetIOProperties(memory), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr));
            const Sint64 size = SDL_GetIOSize(memory);
            saved = data && size > 0 && write_file_atomic(path, std::span(data, std::size_t(size)));
            if (!saved) SDL_SetError("could not write the file");
        }
        if (memory) SDL_CloseIO(memory);
        SDL_DestroySurface(pixels);
    }
    if (!saved) std::fprintf(stderr, "quillmere: could not save %s: %s\n", path.string().c_str(), SDL_GetError());
}

void placeholder_first_run_window(App& app) {
    const ImGuiViewport* view = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("##firstrun", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar);
    ImGui::TextUnformatted("To play, choose your own copy of the game.");
    if (ImGui::Button("Choose ROM...")) app.open_rom_dialog();
    if (!app.rom_message().empty()) ImGui::TextWrapped("%s", app.rom_message().c_str());
    if (ImGui::Button("Quit")) app.quit();
    ImGui::End();
}

void placeholder_launcher_window(App& app) {
    const ImGuiViewport* view = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("##launcher", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar);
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
    if (!notice.text.empty() && SDL_GetTicksNS() < notice.expires_ns) ImGui::TextWrapped("%s", notice.text.c_str());
    ImGui::End();
}

}  // namespace quillmere
