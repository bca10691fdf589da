#include "app/frame_blender.h"

namespace quillmere {

void FrameBlender::apply(std::uint32_t* pixels, int count, BlendMode mode) {
  if (mode != mode_ || static_cast<std::size_t>(count) != previous_.size()) {
    valid_ = false;
    mode_ = mode;
  }
  if (mode == BlendMode::off) return;
  if (!valid_) {
    previous_.assign(pixels, pixels + count);
    valid_ = true;
    return;
  }
  std::uint32_t* previous = previous_.data();
  if (mode == BlendMode::mix) {
    // The previous frame is kept unblended, so two alternating frames average exactly.
    for (int i = 0; i < count; ++i) {
      const std::uint32_t current = pixels[i];
      pixels[i] = mix_pixels(current, previous[i]);
      previous[i] = current;
    }
  } else {
    // The blended output is kept, so a moving object fades out over several frames.
    for (int i = 0; i < count; ++i) {
      pixels[i] = ghost_pixels(pixels[i], previous[i]);
      previous[i] = pixels[i];
    }
  }
}

}  // namespace quillmere
