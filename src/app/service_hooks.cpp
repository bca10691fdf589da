#include "app/service_hooks.h"

#include "session/session_actions.h"

namespace quillmere {

ToastKind achievement_toast_kind(int kind) {
  switch (kind) {
    case 1: return ToastKind::success;
    case 2: return ToastKind::error;
    case 3: return ToastKind::celebration;
    default: return ToastKind::info;
  }
}

Achievements::ToastSink achievement_toasts() {
  return [](const std::string& title, const std::string& text, const std::uint8_t* rgba, int width, int height,
            int duration_ms,
            int kind) { post_toast(title, text, rgba, width, height, duration_ms, achievement_toast_kind(kind)); };
}

namespace {

class ClientHooks final : public AchievementHooks {
 public:
  explicit ClientHooks(Achievements& client) : client_(client) {}
  void game_started(const Machine& machine, std::span<const std::uint8_t> rom) override {
    client_.game_started(&machine, rom);
  }
  void emulated_frame(const Machine& machine) override { client_.emulated_frame(&machine); }
  bool hardcore_active() const override { return client_.hardcore_active(); }
  bool can_load_state(std::string& message) const override { return client_.can_load_state(message); }
  void state_loaded() override { client_.state_loaded(); }

 private:
  Achievements& client_;
};

}  // namespace

std::unique_ptr<AchievementHooks> achievement_hooks(Achievements& client) {
  return std::make_unique<ClientHooks>(client);
}

void save_and_quit_for_update(SessionActions* session, const std::function<void()>& quit) {
  // The battery first: it is the player's real progress and costs one small file write. The
  // automatic state is left to the quit, so the slot is written once and keeps its backup.
  if (session) session->flush_battery();
  if (quit) quit();
}

}  // namespace quillmere
