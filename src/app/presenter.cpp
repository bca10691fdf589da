/*
 * Turns the game's 16-bit pixels into the finished window image. upload converts them through a
 * colour table, blends them with the previous frame and fills a streaming texture; redraw then
 * composes the window from that texture, the overlay and the text boxes, and can run again without
 * a new frame. Captures are only requested beforehand and are carried out inside redraw, at the
 * point where the wanted layers are drawn. Nothing here calls SDL_RenderPresent, so the composed
 * image still has to be presented afterwards.
 */
#include "app/presenter.h"

#include "app/picture_layout.h"
#include "base/file_io.h"

#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cstdio>

namespace quillmere {

// Reads back the current render target, so it has to run after drawing and before the present,
// when the back buffer's content is still defined.
bool save_window_bmp(SDL_Renderer* renderer, const std::filesystem::path& path) {
  bool saved = false;
  SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
  SDL_IOStream* memory = shot != nullptr ? SDL_IOFromDynamicMem() : nullptr;
  // The false keeps the stream open after encoding, because its memory block and size are read
  // next; SDL_CloseIO frees that block, so it comes after the write.
  if (memory != nullptr && SDL_SaveBMP_IO(shot, memory, false)) {
    // Encoded in memory first, so the file on disk is replaced only by a whole picture.
    const auto* bytes = static_cast<const std::uint8_t*>(
        SDL_GetPointerProperty(SDL_GetIOProperties(memory), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr));
    const Sint64 size = SDL_GetIOSize(memory);
    saved = bytes != nullptr && size > 0 && write_file_atomic(path, std::span(bytes, static_cast<std::size_t>(size)));
    // Gives the message below a reason of its own, since a failed file write does not set SDL's
    // error text.
    if (!saved) SDL_SetError("could not write the file");
  }
  if (!saved) std::fprintf(stderr, "quillmere: could not save %s: %s\n", path.string().c_str(), SDL_GetError());
  if (memory != nullptr) SDL_CloseIO(memory);
  SDL_DestroySurface(shot);
  return saved;
}

namespace {

// What the renderer has drawn inside `rect`, as RGB bytes; an empty picture when it cannot be read.
RgbPicture read_picture(SDL_Renderer* renderer, const SDL_Rect& rect) {
  RgbPicture picture;
  SDL_Surface* shot = SDL_RenderReadPixels(renderer, &rect);
  SDL_Surface* rgb = shot != nullptr ? SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGB24) : nullptr;
  if (rgb != nullptr && SDL_LockSurface(rgb)) {
    picture.width = rgb->w;
    picture.height = rgb->h;
    picture.rgb.resize(std::size_t(rgb->w) * std::size_t(rgb->h) * 3);
    for (int y = 0; y < rgb->h; ++y) {
      // Rows are copied one by one because the surface's pitch may exceed width x 3: 250 pixels
      // take 750 bytes but can sit in rows of 752. The result is tightly packed.
      const auto* row = static_cast<const std::uint8_t*>(rgb->pixels) + std::ptrdiff_t(y) * rgb->pitch;
      std::copy(row, row + std::ptrdiff_t(rgb->w) * 3, picture.rgb.begin() + std::ptrdiff_t(y) * rgb->w * 3);
    }
    SDL_UnlockSurface(rgb);
  }
  SDL_DestroySurface(rgb);
  SDL_DestroySurface(shot);
  return picture;
}

}  // namespace

std::optional<RgbPicture> Presenter::take_captured_picture() {
  std::optional<RgbPicture> out;
  // The swap leaves captured_ empty, so a picture is handed out once; moving from the optional
  // would leave it engaged.
  out.swap(captured_);
  return out;
}

PixelOrder picture_order_for(const SDL_PixelFormat* formats) {
  // The list ends at SDL_PIXELFORMAT_UNKNOWN. ABGR wins wherever it stands in the list; a null
  // list or one without it gives ARGB.
  for (const SDL_PixelFormat* f = formats; f != nullptr && *f != SDL_PIXELFORMAT_UNKNOWN; ++f) {
    if (*f == SDL_PIXELFORMAT_ABGR8888) return PixelOrder::abgr;
  }
  return PixelOrder::argb;
}

namespace {

const SDL_PixelFormat* texture_formats(SDL_Renderer* renderer) {
  return static_cast<const SDL_PixelFormat*>(
      SDL_GetPointerProperty(SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_TEXTURE_FORMATS_POINTER, nullptr));
}

}  // namespace

// tables_ is built from order_, so order_ must stay declared before tables_ in the class.
// converted_ is sized for the widest picture, so upload never has to grow it.
Presenter::Presenter(SDL_Renderer* renderer, const Config& config)
    : renderer_(renderer),
      config_(config),
      order_(picture_order_for(texture_formats(renderer))),
      tables_(build_color_tables(order_)),
      converted_(static_cast<size_t>(max_picture_width) * picture_height) {
  options_ = read_display_options(config_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
}

// The textures belong to the renderer, which frees them when it is destroyed, so the presenter
// must go first.
Presenter::~Presenter() {
  SDL_DestroyTexture(overlay_);
  SDL_DestroyTexture(prescale_);
  SDL_DestroyTexture(picture_);
}

// Scale and overlay changes show at the next redraw; colour and blend changes wait for the next
// upload, because they are already baked into the texture's pixels.
void Presenter::apply_settings() { options_ = read_display_options(config_); }

void Presenter::show_caption(std::string_view text, double seconds) {
  caption_.lines = split_lines(text);
  caption_.expires_ns = static_cast<std::int64_t>(SDL_GetTicksNS()) + static_cast<std::int64_t>(seconds * 1e9);
}

// Expects width x 160 pixels with no padding between rows. Blending happens here and not in
// redraw, so repainting the same frame does not advance the ghost trail.
void Presenter::upload(const std::uint16_t* pixels, int width) {
  width = std::clamp(width, 1, max_picture_width);
  if (picture_ == nullptr || picture_width_ != width) {
    SDL_DestroyTexture(picture_);
    const SDL_PixelFormat format = order_ == PixelOrder::abgr ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;
    picture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, picture_height);
    // A failed creation leaves no texture and width 0; redraw then skips the picture, and the next
    // upload tries again.
    picture_width_ = picture_ != nullptr ? width : 0;
    if (picture_ == nullptr) return;
    SDL_SetTextureScaleMode(picture_, SDL_SCALEMODE_NEAREST);
  }
  const int count = width * picture_height;
  // Conversion comes first because the blender works on packed 32-bit pixels. For 240 columns
  // count is 38,400; a new width changes it, which makes the blender start afresh.
  convert_pixels(pixels, converted_.data(), count, tables_.table(options_.color));
  blender_.apply(converted_.data(), count, options_.blend);
  SDL_UpdateTexture(picture_, nullptr, converted_.data(), width * 4);
}

void Presenter::draw_frame(const std::uint16_t* pixels, int width, std::string_view prompt) {
  upload(pixels, width);
  redraw(prompt);
}

void Presenter::redraw(std::string_view prompt) {
  int out_w = 0, out_h = 0;
  SDL_GetCurrentRenderOutputSize(renderer_, &out_w, &out_h);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (picture_ != nullptr) draw_picture(out_w, out_h);
  // Taken after the picture and its overlay but before any text, so captions and prompts stay out
  // of the capture. Without a picture the whole output is read.
  if (capture_requested_) {
    capture_requested_ = false;
    captured_ = read_picture(renderer_, picture_ != nullptr ? picture_rect_ : SDL_Rect{0, 0, out_w, out_h});
  }
  if (!prompt.empty()) draw_text_box(out_w, out_h, split_lines(prompt), true);
  if (!caption_.lines.empty()) {
    // An expired caption is dropped during drawing, so the standing caption, which yields to a
    // timed one, reappears in this same redraw.
    if (static_cast<std::int64_t>(SDL_GetTicksNS()) >= caption_.expires_ns) {
      caption_ = {};
    } else {
      draw_text_box(out_w, out_h, caption_.lines, false);
    }
  }
  if (caption_.lines.empty() && !standing_caption_.empty()) draw_text_box(out_w, out_h, standing_caption_, false);
  // Runs last so that the file shows the window with its text. The path is cleared even if saving
  // failed, which limits a request to one attempt.
  if (!screenshot_path_.empty()) {
    save_window_bmp(renderer_, screenshot_path_);
    screenshot_path_.clear();
  }
}

bool Presenter::ensure_prescale(int width, int height) {
  if (prescale_ != nullptr && prescale_width_ == width && prescale_height_ == height) return true;
  SDL_DestroyTexture(prescale_);
  prescale_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  // Zero sizes after a failure keep the cache from matching; the caller draws directly for now and
  // the next call tries again.
  prescale_width_ = prescale_ != nullptr ? width : 0;
  prescale_height_ = prescale_ != nullptr ? height : 0;
  if (prescale_ == nullptr) return false;
  SDL_SetTextureScaleMode(prescale_, SDL_SCALEMODE_LINEAR);
  return true;
}

void Presenter::draw_picture(int out_w, int out_h) {
  const PictureLayout layout = layout_picture(out_w, out_h, picture_width_, options_.scale);
  const SDL_FRect target{static_cast<float>(layout.x), static_cast<float>(layout.y), static_cast<float>(layout.width),
                         static_cast<float>(layout.height)};
  // Kept for redraw, which reads this rectangle back when a capture is requested.
  picture_rect_ = {layout.x, layout.y, layout.width, layout.height};
  bool drawn = false;
  // With 240 columns and a factor of 5 the intermediate texture is 1200 x 800. The picture texture
  // samples nearest on the way in, and prescale_ samples linearly on the way out.
  if (layout.prescale > 0 && ensure_prescale(picture_width_ * layout.prescale, picture_height * layout.prescale)) {
    // Nearest up to the next whole multiple, then filtered down to the final size.
    SDL_SetRenderTarget(renderer_, prescale_);
    SDL_RenderTexture(renderer_, picture_, nullptr, nullptr);
    // The window must be the target again before the scaled copy, the overlay and the text are
    // drawn.
    SDL_SetRenderTarget(renderer_, nullptr);
    drawn = SDL_RenderTexture(renderer_, prescale_, nullptr, &target);
  }
  if (!drawn) SDL_RenderTexture(renderer_, picture_, nullptr, &target);
  draw_overlay({layout.width, layout.height, picture_width_, options_.overlay, options_.overlay_strength}, target.x,
               target.y);
}

void Presenter::draw_overlay(const MaskInputs& inputs, float x, float y) {
  if (!overlay_built_ || inputs != overlay_inputs_) {
    SDL_DestroyTexture(overlay_);
    overlay_ = nullptr;
    overlay_inputs_ = inputs;
    // Set even when the mask turns out empty or the texture cannot be created, so the work is not
    // repeated on each draw until the inputs change.
    overlay_built_ = true;
    const std::vector<std::uint32_t> mask = build_overlay_mask(inputs);
    if (!mask.empty()) {
      overlay_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, inputs.width, inputs.height);
      if (overlay_ != nullptr) {
        SDL_UpdateTexture(overlay_, nullptr, mask.data(), inputs.width * 4);
        // MOD multiplies what is already drawn, so the picture must come first: a white mask pixel
        // leaves it as it is, and a channel of 128 turns 200 into about 100.
        SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_MOD);
        SDL_SetTextureScaleMode(overlay_, SDL_SCALEMODE_NEAREST);
      }
    }
  }
  if (overlay_ == nullptr) return;
  const SDL_FRect target{x, y, static_cast<float>(inputs.width), static_cast<float>(inputs.height)};
  SDL_RenderTexture(renderer_, overlay_, nullptr, &target);
}

void Presenter::draw_text_box(int out_w, int out_h, const std::vector<std::string>& lines, bool at_top) {
  const CaptionBox box = caption_box(out_w, out_h, lines, at_top);
  // From here to the reset below, coordinates are in scaled units: at scale 2, x = 10 lands on
  // output pixel 20. The debug font grows with the scale too.
  SDL_SetRenderScale(renderer_, static_cast<float>(box.scale), static_cast<float>(box.scale));
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 10, 20, 48, 220);
  const SDL_FRect back{static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.width),
                       static_cast<float>(box.height)};
  SDL_RenderFillRect(renderer_, &back);
  SDL_SetRenderDrawColor(renderer_, 226, 214, 150, 255);
  // Clipped to the box, so a line longer than the window does not run past it.
  const SDL_Rect clip{box.x, box.y, box.width, box.height};  // in scaled units, like the box
  SDL_SetRenderClipRect(renderer_, &clip);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Lines are 11 units apart and the debug font is 8 high, leaving a gap of 3; the third line
    // starts at box.y + 27.
    SDL_RenderDebugText(renderer_, static_cast<float>(box.x + 6), static_cast<float>(box.y + 5 + 11 * i),
                        lines[i].c_str());
  }
  // Clip, scale and blend mode are renderer state that outlives this call; left set, they would
  // distort the next box or picture.
  SDL_SetRenderClipRect(renderer_, nullptr);
  SDL_SetRenderScale(renderer_, 1.0f, 1.0f);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
}

}  // namespace quillmere
