/*
 * Keeps one process-wide deque of notices and draws the front ones as small windows stacked
 * downward from the top-right corner. post_toast appends a notice with no start time; once per
 * frame draw_toasts reads the clock, has expire_and_start drop finished notices and start waiting
 * ones, and passes each started one to draw_one, which returns where the next begins. Textures are
 * made on first draw from the pixels kept in the notice. A Toast doesn't free its texture itself,
 * so code that removes one calls release first.
 */
#include "ui/toasts.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ui/theme.h"

#include <imgui_internal.h>

namespace quillmere {
namespace toast_detail {
namespace {

std::deque<Toast> toasts;
unsigned next_serial = 1;
SDL_Renderer* toast_renderer = nullptr;

// Clearing the pointer makes a second call harmless, and lets draw_one build the texture again
// from the kept pixels.
void release(Toast& toast) {
  if (toast.texture) SDL_DestroyTexture(toast.texture);
  toast.texture = nullptr;
}

// Null on failure: draw_one then shows the text alone and tries again the next frame.
SDL_Texture* make_texture(const Toast& toast) {
  SDL_Texture* texture = SDL_CreateTexture(toast_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           toast.picture_width, toast.picture_height);
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, toast.picture.data(), toast.picture_width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // Small badges stay crisp; thumbnails are smoothed.
  SDL_SetTextureScaleMode(texture, toast.picture_width >= 65 ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST);
  return texture;
}

struct KindLook {
  ImVec4 colour;
  float radius;
};

// info, and a value outside the enum, leave the switch and get the accent look.
KindLook look_of(ToastKind kind) {
  switch (kind) {
    case ToastKind::success: return {palette.success, 5.0f};
    case ToastKind::error: return {palette.error, 5.0f};
    case ToastKind::celebration: return {palette.warning, 6.0f};
    case ToastKind::info: break;
  }
  return {palette.accent, 5.0f};
}

// One notice's window with its top-right corner at (right, y); returns the window's bottom.
float draw_one(Toast& toast, float right, float y, std::uint64_t now) {
  const float alpha = fade(toast, now);
  if (!toast.texture && !toast.picture.empty() && toast_renderer) toast.texture = make_texture(toast);

  const std::string name = "##toast" + std::to_string(toast.serial);
  ImGui::SetNextWindowPos(ImVec2(right, y), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
  // This value replaces the background's opacity, style alpha included, so the fade has to be
  // multiplied in here as well as pushed below.
  ImGui::SetNextWindowBgAlpha(0.94f * alpha);
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, alpha);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f, 12.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 16.0f);
  // NoInputs lets clicks pass through to whatever lies under the notice.
  ImGui::Begin(name.c_str(), nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
  // Over everything drawn before it this frame, the settings menu and its popups included: the
  // notices come last in the frame, and the menu window moves to the front whenever it is clicked.
  // A question that waits for an answer is the exception: a notice that would cover part of it goes
  // just behind it, so its heading and buttons stay whole.
  ImGuiWindow* self = ImGui::GetCurrentWindow();
  ImGui::BringWindowToDisplayFront(self);
  ImGuiWindow* question = ImGui::GetTopMostAndVisiblePopupModal();
  if (question && self->Rect().Overlaps(question->Rect())) ImGui::BringWindowToDisplayBehind(self, question);

  float picture_height = 0.0f;
  if (toast.texture) {
    const ImVec2 size = picture_size(toast.picture_width, toast.picture_height);
    ImGui::Image(ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(toast.texture))), size);
    ImGui::SameLine();
    picture_height = size.y;
  }

  // The text block, centred against a taller picture.
  const float title_height = ImGui::CalcTextSize(toast.title.c_str(), nullptr, false, 300.0f).y;
  float block_height = title_height;
  if (!toast.detail.empty()) {
    // CalcTextSize measures with the current font, so the small one is pushed for the detail.
    push_font(small_font());
    block_height +=
        ImGui::GetStyle().ItemSpacing.y + ImGui::CalcTextSize(toast.detail.c_str(), nullptr, false, 320.0f).y;
    ImGui::PopFont();
  }
  // With an 80-high picture and a 20-high block the text starts 30 lower. A block as tall as the
  // picture or taller stays at the top.
  if (picture_height > block_height)
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (picture_height - block_height) * 0.5f);

  ImGui::BeginGroup();
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  const KindLook look = look_of(toast.kind);
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(corner.x + 8.0f, corner.y + 11.0f), look.radius,
                                              ImGui::GetColorU32(look.colour));
  // The dot's centre is 8 in and its radius at most 6, so it ends at 14 and leaves 8 before the
  // text.
  const float text_x = ImGui::GetCursorPosX() + 22.0f;
  ImGui::SetCursorPosX(text_x);
  ImGui::PushTextWrapPos(text_x + 300.0f);
  ImGui::TextUnformatted(toast.title.c_str());
  ImGui::PopTextWrapPos();
  if (!toast.detail.empty()) {
    ImGui::SetCursorPosX(text_x);
    push_font(small_font());
    ImGui::PushStyleColor(ImGuiCol_Text, palette.text_dim);
    ImGui::PushTextWrapPos(text_x + 320.0f);
    ImGui::TextUnformatted(toast.detail.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  ImGui::EndGroup();

  // Read before End, while the notice is still the current window.
  const float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
  ImGui::End();
  ImGui::PopStyleVar(3);
  return bottom;
}

}  // namespace

std::deque<Toast>& queue() { return toasts; }

// Time spent waiting doesn't count: a notice with start_ns 0 can't expire. A started one lives for
// its duration plus both fades, so 4000 ms means 4500 ms in the queue. Starting comes after
// erasing, so a freed place is filled in the same frame.
void expire_and_start(std::uint64_t now) {
  for (auto it = toasts.begin(); it != toasts.end();) {
    if (it->start_ns != 0 && now >= it->start_ns + it->duration_ns + 2 * fade_ns) {
      release(*it);
      it = toasts.erase(it);
    } else {
      ++it;
    }
  }
  for (std::size_t i = 0; i < toasts.size() && i < max_visible; ++i) {
    // 0 means "not started", so a clock reading of 0 is stored as 1.
    if (toasts[i].start_ns == 0) toasts[i].start_ns = now ? now : 1;
  }
}

// For a 4000 ms notice: 0.5 at 125 ms, 1 from 250 to 4250 ms, 0.5 again at 4375 ms and 0 at 4500
// ms. The second test also keeps the unsigned subtraction below from wrapping.
float fade(const Toast& toast, std::uint64_t now) {
  if (toast.start_ns == 0 || now < toast.start_ns) return 0.0f;
  const std::uint64_t t = now - toast.start_ns;
  float value = 1.0f;
  if (t < fade_ns) {
    value = float(t) / float(fade_ns);
  } else if (t > toast.duration_ns + fade_ns) {
    value = 1.0f - float(t - toast.duration_ns - fade_ns) / float(fade_ns);
  }
  return std::clamp(value, 0.0f, 1.0f);
}

// The height is fixed first, then the width capped with the proportions kept: 240 x 160 gives 120
// x 80, while 160 x 80 would be 160 wide and becomes 140 x 70. A size that is not positive gives 0
// x 0.
ImVec2 picture_size(int width, int height) {
  if (width <= 0 || height <= 0) return ImVec2(0, 0);
  ImVec2 size(float(width) * 80.0f / float(height), 80.0f);
  if (size.x > 140.0f) size = ImVec2(140.0f, 140.0f * float(height) / float(width));
  return size;
}

void clear() {
  for (Toast& toast : toasts) release(toast);
  toasts.clear();
}

}  // namespace toast_detail

using namespace toast_detail;

void post_toast(std::string title, std::string detail, const std::uint8_t* rgba, int width, int height, int duration_ms,
                ToastKind kind) {
  Toast toast;
  toast.title = std::move(title);
  toast.detail = std::move(detail);
  if (rgba && width > 0 && height > 0) {
    // The caller's buffer must hold width x height x 4 bytes with no padding between rows.
    toast.picture.assign(rgba, rgba + std::size_t(width) * std::size_t(height) * 4);
    toast.picture_width = width;
    toast.picture_height = height;
  }
  toast.duration_ns = std::uint64_t(std::max(duration_ms, 500)) * ms;
  toast.kind = kind;
  toast.serial = next_serial++;
  toasts.push_back(std::move(toast));
  // The front holds the notices on screen, so a burst past the limit cuts visible ones short, not
  // the new ones.
  while (toasts.size() > max_queued) {
    release(toasts.front());
    toasts.pop_front();
  }
}

void draw_toasts() {
  if (toasts.empty()) return;
  const std::uint64_t now = SDL_GetTicksNS();
  expire_and_start(now);
  const float right = ImGui::GetIO().DisplaySize.x - 16.0f;
  float y = 16.0f;
  std::size_t shown = 0;
  for (Toast& toast : toasts) {
    if (shown == max_visible) break;
    if (toast.start_ns == 0) continue;
    y = draw_one(toast, right, y, now) + 8.0f;
    ++shown;
  }
}

bool has_toasts() { return !toasts.empty(); }

void set_toast_renderer(SDL_Renderer* renderer) {
  if (!renderer) {
    // The pixels stay in the queue, so a renderer set later can make the pictures again.
    for (Toast& toast : toasts) release(toast);
  }
  toast_renderer = renderer;
}

}  // namespace quillmere
