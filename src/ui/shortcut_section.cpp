/*
 * Draws the shortcut controls for the applications menu and the desktop, and runs the work behind
 * their buttons. When creating a shortcut needs an answer first, create parks the target in
 * awaiting_ and raises a flag; draw opens the question from that flag, and the answer goes to
 * confirm_replace or cancel_replace. Finished work ends in report, which keeps the message and
 * makes the next draw read the statuses anew.
 */
#include "ui/shortcut_section.h"

#include "ui/menu_widgets.h"
#include "ui/save_widgets.h"
#include "ui/theme.h"

#include <imgui.h>

#include <utility>

namespace quillmere {

namespace {

constexpr double notice_seconds = 8.0;
constexpr const char* confirm_popup = "Replace shortcut?";

struct TargetText {
  ShortcutTarget target;
  const char* place;
  const char* create;
  const char* update;
  const char* remove;
};

constexpr TargetText targets[] = {
    {ShortcutTarget::applications, "Applications menu", "Add to applications menu", "Update applications menu shortcut",
     "Remove##applications"},
    {ShortcutTarget::desktop, "Desktop", "Add to desktop", "Update desktop shortcut", "Remove##desktop"},
};

const char* ownership_text(ShortcutOwnership ownership) {
  switch (ownership) {
    case ShortcutOwnership::ours: return "Shortcut in place.";
    case ShortcutOwnership::foreign: return "A shortcut that Quillmere did not make is there.";
    case ShortcutOwnership::none: break;
  }
  return "No shortcut yet.";
}

}  // namespace

void ShortcutSection::report(const ShortcutResult& result) {
  message_ = result.message;
  error_ = !result.ok;
  if (notice_ && !message_.empty()) notice_(message_, notice_seconds);
  // A stamp this far back fails the 60-frame test in refresh_status, even at frame 0, so the next
  // draw shows the new state.
  status_frame_ = -100;
}

void ShortcutSection::create(ShortcutTarget target) {
  const ShortcutResult result = create_shortcut(target, false);
  if (result.needs_confirmation) {
    // The question itself is the message; nothing changed yet.
    awaiting_ = target;
    open_confirm_ = true;
    message_ = result.message;
    error_ = false;
    return;
  }
  report(result);
}

void ShortcutSection::confirm_replace() {
  if (!awaiting_) return;
  // The target is copied out and awaiting_ cleared first, so a repeated call does nothing and draw
  // shows the result line again.
  const ShortcutTarget target = *awaiting_;
  awaiting_.reset();
  report(create_shortcut(target, true));
}

void ShortcutSection::remove(ShortcutTarget target) { report(remove_shortcut(target)); }

void ShortcutSection::refresh_status() {
  // Read again about once a second, so a launcher removed behind our back shows up.
  const int frame = ImGui::GetFrameCount();
  // The second test allows for a frame count below the stored one, as after a new ImGui context;
  // without it the statuses would stay frozen until the count caught up.
  if (frame - status_frame_ < 60 && frame >= status_frame_) return;
  status_frame_ = frame;
  for (const TargetText& text : targets) status_[static_cast<int>(text.target)] = shortcut_status(text.target);
}

void ShortcutSection::draw() {
  menu_section("Shortcut");
  ImGui::TextWrapped("A shortcut starts the game directly, skipping the launcher.");
  refresh_status();
  for (const TargetText& text : targets) {
    const ShortcutOwnership ownership = status_[static_cast<int>(text.target)];
    // Both rows use the id ###make, so the place's name on the id stack keeps their buttons apart.
    ImGui::PushID(text.place);
    ImGui::TextUnformatted(text.place);
    ImGui::SameLine();
    colored_text(palette.text_dim, ownership_text(ownership), true);
    // One id under both names, so the focus stays on the button when "Add" becomes "Update".
    const std::string label = std::string(ownership == ShortcutOwnership::ours ? text.update : text.create) + "###make";
    if (page_button(label.c_str(), {})) create(text.target);
    same_line_if_fits(page_button_width(text.remove));
    ImGui::BeginDisabled(ownership == ShortcutOwnership::none);
    if (page_button(text.remove, {})) remove(text.target);
    ImGui::EndDisabled();
    ImGui::PopID();
  }
  if (!message_.empty() && !awaiting_) colored_text(error_ ? palette.error : palette.success, message_);

  // create runs inside a row's PushID, where OpenPopup would form another id than BeginPopupModal
  // does here, so the opening waits for this point.
  if (std::exchange(open_confirm_, false)) ImGui::OpenPopup(confirm_popup);
  if (ImGui::BeginPopupModal(confirm_popup, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
    ImGui::TextUnformatted(message_.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 4));
    if (page_button("Replace", {}, ButtonStyle::primary)) {
      confirm_replace();
      ImGui::CloseCurrentPopup();
    }
    same_line_if_fits(page_button_width("Cancel"));
    const bool cancelled = page_button("Cancel", {});
    ImGui::SetItemDefaultFocus();  // Enter alone never replaces somebody else's file
    // The question is still in message_; left there, it would appear as a success line once
    // awaiting_ is empty.
    if (cancelled || cancel_key_pressed()) {
      cancel_replace();
      message_.clear();
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

}  // namespace quillmere
