// The player's pause: the game stands still with its picture kept, and each "Next frame" lets exactly
// one real frame run. Only the game's own frames stop; the window keeps drawing, and save states,
// the menu and quitting work as ever.
#pragma once

namespace quillmere {

class PlayerPause {
 public:
  // Returns whether the game is paused now.
  bool toggle() {
    paused_ = !paused_;
    step_ = false;
    return paused_;
  }
  // "Next frame": a running game pauses (its next frame is not run), a paused one gets one frame.
  void step() {
    if (paused_) step_ = true;
    else paused_ = true;
  }
  // Whether the frame about to run may run: always while playing, once per step while paused.
  bool take_frame() {
    if (!paused_) return true;
    const bool step = step_;
    step_ = false;
    return step;
  }
  bool paused() const { return paused_; }
  bool step_pending() const { return paused_ && step_; }
  void resume() { paused_ = step_ = false; }

 private:
  bool paused_ = false;
  bool step_ = false;
};

}  // namespace quillmere
