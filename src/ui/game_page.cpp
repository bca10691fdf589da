// The Game page: the chosen ROM, how the game starts, the battery saves, the BIOS and the shortcut.
#include "storage/settings_registry.h"
#include "ui/launcher.h"
#include "ui/menu_widgets.h"
#include "ui/setting_controls.h"
#include "ui/settings_panel.h"
#include "ui/theme.h"

#include "rom/rom_image.h"
#include "storage/config.h"

#include <imgui.h>

namespace quillmere {

namespace {

void small_dim(const std::string& text) { menu_small_text(text, palette.text_dim); }

// u8string gives char8_t text, which does not convert to std::string, so the bytes are copied over
// unchanged.
std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

void SettingsPanel::game_page() {
  Config& config = config_;

  menu_section("Game ROM");
  const RomImage* rom = host_.chosen_rom();
  if (rom) {
    ImGui::TextUnformatted("Lanternvale: Ember Chronicle (USA)");
    const RomCheckLabel check = rom_check_label(rom->unpinned);
    menu_coloured_text(check.colour, check.text);
    // The ROM's details read as one block of secondary lines.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 3.0f));
    small_dim(rom->title + " [" + rom->game_code + "] rev " + std::to_string(rom->version));
    small_dim("SHA-1 " + rom->sha1);
    // The repairs text gets its full stop here, so it should come without one.
    if (!rom->repairs.empty()) small_dim("Your file was a different dump of the same cartridge. " + rom->repairs + ".");
    small_dim(utf8(host_.rom_path()));
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0, 4));
  } else {
    menu_coloured_text(palette.error, "No ROM chosen");
  }
  // Drawn with or without a ROM, so the message about a refused file can stand below the details
  // of a ROM that is still chosen.
  if (menu_button("Change ROM...")) host_.open_rom_dialog();
  const std::string message = host_.rom_message();
  if (!message.empty()) menu_coloured_text(palette.error, message);

  menu_section("Startup");
  const SettingControl& autoload = setting_control(settings::autoload.key);
  // A local copy for the toggle to edit: the config is written only in a frame where menu_toggle
  // reports a change.
  bool on = shown_on(autoload, config);
  if (menu_toggle(autoload.label.c_str(), &on)) store_on(autoload, config, on);
  menu_note("Opening Quillmere goes straight back to where you left off (your most recent save state).");
  menu_note("Hold Shift while opening Quillmere to see this menu instead.");

  host_.draw_saves_section();

  menu_section("BIOS (optional)");
  // Asked for on each frame, which costs a file check only when the path has changed. It is taken
  // before the buttons below, so a path erased there is noticed on the next frame.
  const BiosStatus& status = bios_.status(config);
  switch (status.state) {
    case BiosState::built_in: ImGui::TextWrapped("%s", status.text.c_str()); break;
    case BiosState::verified: menu_coloured_text(palette.success, status.text); break;
    case BiosState::refused:
    case BiosState::unreadable: menu_coloured_text(palette.error, status.text); break;
  }
  // Decided by the stored path, not by status.state: a refused or unreadable file also leaves a
  // path in the config, and the player needs the button that clears it.
  if (read_setting(config, settings::bios_path).empty()) {
    if (menu_button("Use a BIOS file...")) bios_.open_dialog(host_.dialog_parent());
  } else if (menu_button("Use the built-in BIOS")) {
    config.erase(settings::bios_path.key);
  }
  menu_note("Takes effect the next time the game starts.");
  // Both sides are nanoseconds on SDL's clock. An expired notice stays in the string and is merely
  // no longer drawn; at the exact expiry time it is already hidden.
  if (!bios_.notice.empty() && SDL_GetTicksNS() < bios_.notice_expires_ns)
    menu_coloured_text(palette.warning, bios_.notice);

  host_.draw_shortcut_section();
}

}  // namespace quillmere
