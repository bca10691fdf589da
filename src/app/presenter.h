// Turns the machine's 16-bit picture into what the window shows: colour conversion, frame
// blending, scaling to the window, the overlay mask, the caption and the capture prompt, and
// window screenshots. Draws only; presenting the frame is the caller's.
#pragma once

#include "app/caption.h"
#include "app/color_tables.h"
#include "app/display_options.h"
#include "app/frame_blender.h"
#include "app/overlay_mask.h"
#include "app/screenshot.h"

#include <SDL3/SDL_pixels.h>
#include <SDL3/SDL_rect.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace quillmere {

class Config;

inline constexpr int max_picture_width = 284;

// The channel order of the picture texture for a renderer offering `formats` (a list that ends with
// SDL_PIXELFORMAT_UNKNOWN, or null): ABGR8888 where offered, since OpenGL stores those bytes as they
// come while Mesa converts every pixel of an ARGB8888 upload (four times the work under llvmpipe);
// ARGB8888 otherwise.
PixelOrder picture_order_for(const SDL_PixelFormat* formats);

// Reads back what the renderer has drawn so far and saves it as BMP; logs "could not save" on failure.
bool save_window_bmp(SDL_Renderer* renderer, const std::filesystem::path& path);

class Presenter {
 public:
  Presenter(SDL_Renderer* renderer, const Config& config);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Re-reads the display settings (game start, settings menu closed).
  void apply_settings();
  const DisplayOptions& options() const { return options_; }

  // Converts and uploads a picture of `width` columns (clamped to 1..284) by 160 BGR555 pixels,
  // then draws it as redraw does.
  void draw_frame(const std::uint16_t* pixels, int width, std::string_view prompt);
  // Draws the last uploaded picture with its overlay, the prompt at the top (when not empty) and
  // the caption at the bottom; saves a requested screenshot.
  void redraw(std::string_view prompt);

  void show_caption(std::string_view text, double seconds);
  // A caption that stays while no timed one shows ("Paused"); empty for none.
  void set_standing_caption(std::string_view text) { standing_caption_ = split_lines(text); }
  void request_screenshot(std::filesystem::path path) { screenshot_path_ = std::move(path); }
  // The next drawn frame's picture is read back as drawn (scaled, with its display options) before
  // any caption goes over it; take it after that draw.
  void request_picture_capture() { capture_requested_ = true; }
  std::optional<RgbPicture> take_captured_picture();
  // Drops the blend history, so a fresh picture does not blend with an unrelated old one.
  void reset_blend() { blender_.reset(); }

 private:
  void upload(const std::uint16_t* pixels, int width);
  void draw_picture(int out_w, int out_h);
  void draw_overlay(const MaskInputs& inputs, float x, float y);
  void draw_text_box(int out_w, int out_h, const std::vector<std::string>& lines, bool at_top);
  bool ensure_prescale(int width, int height);

  SDL_Renderer* renderer_;
  const Config& config_;
  DisplayOptions options_;
  PixelOrder order_;  // of the picture texture and of the colour tables
  ColorTables tables_;
  FrameBlender blender_;
  std::vector<std::uint32_t> converted_;

  SDL_Texture* picture_ = nullptr;
  int picture_width_ = 0;
  SDL_Texture* prescale_ = nullptr;
  int prescale_width_ = 0, prescale_height_ = 0;
  SDL_Texture* overlay_ = nullptr;
  MaskInputs overlay_inputs_;
  bool overlay_built_ = false;

  Caption caption_;
  std::vector<std::string> standing_caption_;
  std::filesystem::path screenshot_path_;
  bool capture_requested_ = false;
  std::optional<RgbPicture> captured_;
  SDL_Rect picture_rect_{};  // where the last picture was drawn, in output pixels
};

}  // namespace quillmere
