/*
 * Lays the save-state slots out as a grid of cards and passes what the player presses on to the
 * session's actions. draw picks the slot folder, works out the grid from the free width and draws
 * one card per slot, with its picture, title, buttons and "..." menu. That menu leaves a slot
 * number and a flag behind for rename and delete, and draw_popups, run after the cards, opens the
 * matching dialog from them. Thumbnail textures are cached by slot number and stay valid for one
 * folder and one save time.
 */
#include "ui/states_page.h"

#include "input/binding.h"
#include "input/binding_text.h"
#include "storage/config.h"
#include "storage/settings_registry.h"
#include "storage/state_slots.h"
#include "ui/menu_widgets.h"
#include "ui/theme.h"

#include <imgui.h>

#include <utility>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>

namespace quillmere {

namespace {

constexpr float card_gap = 12.0f;
constexpr float card_padding = 12.0f;
constexpr float card_min_width = 220.0f;  // with the gap: 232 pixels a column
constexpr float button_height = 34.0f;

// The filters have static storage because an SDL file dialog can still be using them after the
// call that opened it has returned.
const SDL_DialogFileFilter state_export_filters[] = {{"Quillmere save state", "qmst"}};
const SDL_DialogFileFilter state_import_filters[] = {{"Quillmere save state", "qmst"}, {"All files", "*"}};

std::string slot_name(int slot) { return "Slot " + std::to_string(slot); }

ImTextureRef texture_ref(SDL_Texture* texture) {
  return ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(texture)));
}

// "Mar 09, 14:05" in local time.
std::string saved_time_text(std::uint64_t saved_at) {
  const std::time_t time = static_cast<std::time_t>(saved_at);
  std::tm local{};
  // A time that cannot be converted gives an empty text rather than a made-up date.
  if (!localtime_r(&time, &local)) return {};
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%b %d, %H:%M", &local);
  return std::string(text, length);
}

// Start of the last `count` UTF-8 characters of `text`.
std::size_t last_characters_start(const std::string& text, int count) {
  std::size_t at = text.size();
  while (count > 0 && at > 0) {
    --at;
    // UTF-8 continuation bytes have the form 10xxxxxx, so a character is counted when its first
    // byte is reached. In "aé", three bytes long, a count of 1 passes the byte at 2 and stops at
    // 1, the start of "é". A text with fewer characters than asked for gives 0.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) --count;
  }
  return at;
}

std::string first_binding(const BindingSet& set, HotkeyAction action) {
  const std::string text = hotkey_text(set, action, column_all, first_gamepad_type());
  if (text == "None") return "unbound";
  // Without a comma, find returns npos and substr keeps the whole text.
  return text.substr(0, text.find(','));
}

}  // namespace

SlotGrid slot_grid(float available_width) {
  SlotGrid grid;
  // n cards have n - 1 gaps between them, so one gap is added to the width before dividing by card
  // plus gap. A width of 700 gives 712 / 232, rounded down to 3 columns; the cards are then (700 -
  // 24) / 3 = 225 wide and the pictures 201 by 134. Below 220 there is still one column, with a
  // narrower card.
  grid.columns = std::max(1, static_cast<int>(std::floor((available_width + card_gap) / (card_min_width + card_gap))));
  grid.card_width = std::floor((available_width - (grid.columns - 1) * card_gap) / grid.columns);
  grid.thumb_width = grid.card_width - 2 * card_padding;
  grid.thumb_height = std::floor(grid.thumb_width * 2.0f / 3.0f);
  return grid;
}

SlotActions slot_actions(const SlotInfo& info) { return {info.usable(), info.usable(), info.usable()}; }

std::string fit_title(std::string title, float max_width, const std::function<float(const std::string&)>& width_of) {
  // After the first pass the last four characters are the dots and one letter, so a further pass
  // costs one letter: "Slot 1: Castle" becomes "Slot 1: Ca..." and then "Slot 1: C...". The text
  // gets shorter each time, so the loop ends; a title down to four characters or fewer is returned
  // even if it is still too wide.
  while (width_of(title) > max_width && title.size() > 3) {
    const std::size_t cut = last_characters_start(title, 4);
    if (cut == 0) break;
    title = title.substr(0, cut) + "...";
  }
  return title;
}

std::string state_shortcut_hint(Config& config) {
  // The bindings are loaded again at each call, so there is no cached hint to renew after a change
  // in Controls.
  const BindingSet set = load_bindings(settings_io(config));
  return first_binding(set, HotkeyAction::save_state) + " save  " + first_binding(set, HotkeyAction::save_new_slot) +
         " new  " + first_binding(set, HotkeyAction::load_state) + " load  " +
         first_binding(set, HotkeyAction::slot_prev) + "/" + first_binding(set, HotkeyAction::slot_next) + " slot";
}

StatesPage::~StatesPage() { release_textures(); }

void StatesPage::release_textures() {
  for (SlotTexture& entry : textures_) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    // Clearing the pointer as well makes a second release harmless, as when the destructor runs
    // after an earlier call, and lets the next draw create the texture again.
    entry = {};
  }
}

void StatesPage::make_current(int slot) { actions_.set_current_slot(slot); }

void StatesPage::draw() {
  StateSlots* slots = actions_.slots();
  menu_section("Save states");
  if (!slots) {
    ImGui::TextUnformatted("Choose your ROM first (Game tab).");
    return;
  }
  // The textures are stored by slot number alone, so another folder's slot 1 could otherwise
  // appear with the picture of this one.
  if (textures_dir_ != utf8_path(slots->dir())) {
    release_textures();
    textures_dir_ = utf8_path(slots->dir());
  }
  // Slots are numbered from 1, and the cards compare against this value, so a number out of range
  // still marks an existing card.
  const int current = std::clamp(actions_.current_slot(), 1, state_slot_count);

  const std::string hint = host_.config ? state_shortcut_hint(*host_.config) : std::string("unbound");
  ImGui::TextWrapped("Shortcuts in game: %s. Current: %s. Change them in Controls.", hint.c_str(),
                     slot_name(current).c_str());

  ImGui::BeginDisabled(!actions_.can_undo_load());
  if (page_button("Undo last load", {})) actions_.undo_load();
  ImGui::EndDisabled();
  same_line_if_fits(page_button_width("Show folder"));
  if (page_button("Show folder", {})) {
    // show_folder hands back the problem as text; an empty text means there is nothing to report.
    if (const std::string problem = show_folder(slots->dir()); !problem.empty()) actions_.set_status(problem, true);
  }
  same_line_if_fits(page_button_width("Save to new slot"));
  if (page_button("Save to new slot", {})) actions_.save_to_new_slot();

  if (host_.config) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Save state shortcut:");
    same_line_if_fits(300.0f);
    static const char* const choices[] = {"Overwrite the current slot", "Save to a new slot each time"};
    // The chosen index is stored as the setting's value, so the labels must match the setting's
    // names in number, which is checked here, and also in order.
    static_assert(std::size(choices) == settings::quick_save.names.size());
    int chosen = static_cast<int>(read_setting(*host_.config, settings::quick_save));
    ImGui::SetNextItemWidth(300.0f);
    if (ImGui::Combo("##quick_save", &chosen, choices, int(std::size(choices))))
      write_setting(*host_.config, settings::quick_save, static_cast<std::size_t>(chosen));
    note_control("Save state shortcut:");
  }

  draw_status_line(actions_.status());
  // The slots are cards of their own, laid out across the page's whole width.
  end_menu_sections();

  const SlotGrid grid = slot_grid(ImGui::GetContentRegionAvail().x);
  for (int slot = 1; slot <= state_slot_count; ++slot) {
    // A row starts where slot - 1 is a multiple of the columns: with 3 columns, at slots 1, 4, 7
    // and 10. The other cards continue the line.
    if ((slot - 1) % grid.columns != 0) ImGui::SameLine(0.0f, card_gap);
    else if (slot > 1) ImGui::Dummy(ImVec2(0, card_gap - ImGui::GetStyle().ItemSpacing.y));
    draw_card(*slots, slot, grid, current);
  }
  // The dialogs are drawn outside the cards' child windows and ids, so opening and beginning them
  // use the same id stack.
  draw_popups();
}

void StatesPage::draw_card(StateSlots& slots, int slot, const SlotGrid& grid, int current) {
  // This is a copy, so the rest of the card keeps showing one consistent state even if its Save
  // button changes the slot halfway through.
  const SlotInfo info = slots.slot_info(slot);
  const Palette& p = palette;
  ImGui::PushID(slot);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(card_padding, card_padding));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f);
  // With no vertical spacing, the gaps inside the card come from the Dummy items alone. The three
  // style values pushed here are removed together after EndChild.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, p.surface);
  // Height 0 with AutoResizeY lets the card grow with its text, and NavFlattened lets keyboard and
  // controller focus cross from card to card as if they were one window.
  ImGui::BeginChild("##card", ImVec2(grid.card_width, 0),
                    ImGuiChildFlags_AlwaysUseWindowPadding | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);

  draw_thumbnail(slots, slot, grid);
  ImGui::Dummy(ImVec2(0, 2));

  std::string title = slot_name(slot);
  if (!info.label.empty() && info.usable()) title += ": " + info.label;
  push_font(semibold_font());
  // CalcTextSize measures with the current font, so the title has to be fitted after the semibold
  // font is pushed.
  title =
      fit_title(title, grid.thumb_width, [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; });
  ImGui::PushStyleColor(ImGuiCol_Text, slot == current ? p.warning : p.text);
  ImGui::TextUnformatted(title.c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();

  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + grid.thumb_width);
  if (info.usable()) {
    colored_text(p.text_dim, saved_time_text(info.saved_at) + "  |  " + format_play_time(info.play_frames) + " played",
                 true);
  } else if (info.exists) {
    colored_text(p.error, info.error, true);
  } else {
    colored_text(p.text_dim, "No state saved yet", true);
  }
  ImGui::PopTextWrapPos();

  ImGui::Dummy(ImVec2(0, 2));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 0.0f));  // two gaps and the buttons fill T
  // For a picture 201 wide this is (201 - 34 - 12) / 2, rounded down to 77; the row then takes 77
  // + 6 + 77 + 6 + 34 = 200.
  const float half = std::floor((grid.thumb_width - button_height - 12.0f) / 2.0f);
  ImGui::BeginDisabled(!actions_.has_game());
  if (page_button("Save", ImVec2(half, button_height))) actions_.save_to_slot(slot);
  ImGui::EndDisabled();
  ImGui::SameLine();
  // Loading an empty or damaged slot would make it current (so the next quick save lands there)
  // and only report an error.
  ImGui::BeginDisabled(!slot_actions(info).load);
  if (page_button("Load", ImVec2(half, button_height), ButtonStyle::primary)) {
    make_current(slot);
    // load_slot stands first so that it runs even when the host gave no close_menu. After a failed
    // load the menu stays open.
    if (actions_.load_slot(slot) && host_.close_menu) host_.close_menu();
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (page_button("...", ImVec2(button_height, button_height))) ImGui::OpenPopup("more");
  ImGui::PopStyleVar();
  // This must run before EndChild and PopID: BeginPopup finds "more" only under the id stack that
  // OpenPopup used.
  draw_more_menu(slots, slot);

  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);

  // The border: the current slot in the warning colour, a hovered card outlined in the accent.
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const bool hovered = ImGui::IsMouseHoveringRect(min, max) && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  draw->AddRect(min, max, ImGui::GetColorU32(slot == current ? p.warning : ImVec4(1, 1, 1, 0.10f)), 6.0f, 0, 1.0f);
  if (hovered) draw->AddRect(min, max, ImGui::GetColorU32(with_alpha(p.accent, 0.6f)), 6.0f, 0, 2.0f);
  ImGui::PopID();
}

void StatesPage::draw_thumbnail(StateSlots& slots, int slot, const SlotGrid& grid) {
  const SlotInfo& info = slots.slot_info(slot);
  // Slots count from 1, so entry 0 is never filled.
  SlotTexture& entry = textures_[static_cast<std::size_t>(slot)];
  // A slot without a usable picture gives up its texture, so a deleted or damaged state does not
  // keep its old image. SDL_UpdateTexture takes no data length, so a thumbnail of another size
  // must be turned away here.
  if (!info.usable() || info.thumbnail.size() != thumbnail_pixels) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    entry = {};
  } else if (host_.renderer && (!entry.texture || entry.saved_at != info.saved_at)) {
    // This point is reached when there is no texture yet or the state's save time differs from the
    // one shown. An existing texture keeps its size and gets new pixels; one that could not be
    // created is tried again on the next draw.
    if (!entry.texture) {
      entry.texture = SDL_CreateTexture(host_.renderer, SDL_PIXELFORMAT_XBGR1555, SDL_TEXTUREACCESS_STATIC,
                                        thumbnail_width, thumbnail_height);
      if (entry.texture) SDL_SetTextureScaleMode(entry.texture, SDL_SCALEMODE_LINEAR);
    }
    // The pitch is two bytes a pixel, as XBGR1555 is a 16-bit format.
    if (entry.texture) SDL_UpdateTexture(entry.texture, nullptr, info.thumbnail.data(), thumbnail_width * 2);
    entry.saved_at = info.saved_at;
  }

  const ImVec2 size(grid.thumb_width, grid.thumb_height);
  // The position is taken before the button moves the cursor on; the picture is then painted over
  // the button's area.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  const std::string id = "##picture" + std::to_string(slot);
  // An invisible button is skipped by keyboard and controller navigation unless EnableNav is
  // given.
  if (ImGui::InvisibleButton(id.c_str(), size, ImGuiButtonFlags_EnableNav)) make_current(slot);
  note_control((slot_name(slot) + " picture").c_str());
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (entry.texture) {
    draw->AddImageRounded(texture_ref(entry.texture), min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, 4.0f);
  } else {
    draw->AddRectFilled(min, max, ImGui::GetColorU32(palette.background), 4.0f);
    // A usable state without a texture gets a blank area, since neither word would be true of it.
    const char* text = info.usable() ? "" : info.exists ? "Unusable" : "Empty";
    const ImVec2 text_size = ImGui::CalcTextSize(text);
    draw->AddText(ImVec2(min.x + (size.x - text_size.x) * 0.5f, min.y + (size.y - text_size.y) * 0.5f),
                  ImGui::GetColorU32(palette.text_dim), text);
  }
  if (ImGui::IsItemFocused())
    draw->AddRect(ImVec2(min.x - 3, min.y - 3), ImVec2(max.x + 3, max.y + 3), ImGui::GetColorU32(palette.warning), 6.0f,
                  0, 2.0f);
}

void StatesPage::draw_more_menu(StateSlots& slots, int slot) {
  if (!ImGui::BeginPopup("more")) return;
  const SlotActions offered = slot_actions(slots.slot_info(slot));
  const SlotInfo& info = slots.slot_info(slot);
  if (ImGui::MenuItem("Rename...", nullptr, false, offered.rename)) {
    rename_slot_ = slot;
    rename_buffer_.fill(0);
    // At most 63 bytes are copied into the 64 cleared ones, so the last byte stays the terminator.
    std::strncpy(rename_buffer_.data(), info.label.c_str(), rename_buffer_.size() - 1);
    // OpenPopup called here would take its id from inside this menu, so a flag carries the request
    // to draw_popups.
    open_rename_ = true;
  }
  if (ImGui::MenuItem("Export...", nullptr, false, offered.export_file)) {
    transfer_slot_ = slot;
    const std::filesystem::path folder = host_.rom_folder ? host_.rom_folder() : std::filesystem::path();
    // The slot is captured by value because the answer can come after this draw has ended. The
    // callback also holds this, so the page must still exist when it runs.
    dialogs_.save_file(host_.window, state_export_filters,
                       folder / ("Lanternvale - Ember Chronicle " + slot_name(slot) + ".qmst"),
                       [this, slot](const std::filesystem::path& path) { actions_.export_slot(slot, path); });
  }
  if (ImGui::MenuItem("Import into this slot...")) {
    transfer_slot_ = slot;
    const std::filesystem::path folder = host_.rom_folder ? host_.rom_folder() : std::filesystem::path();
    dialogs_.open_file(host_.window, state_import_filters, folder,
                       [this, slot](const std::filesystem::path& path) { actions_.import_slot(slot, path); });
  }
  if (ImGui::MenuItem("Delete...", nullptr, false, slots.slot_has_file(slot))) {
    delete_slot_ = slot;
    open_delete_ = true;
  }
  ImGui::EndPopup();
}

void StatesPage::draw_popups() {
  if (std::exchange(open_rename_, false)) ImGui::OpenPopup("Rename state");
  if (std::exchange(open_delete_, false)) ImGui::OpenPopup("Delete state?");

  if (ImGui::BeginPopupModal("Rename state", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::Text("Label for %s:", slot_name(rename_slot_).c_str());
    // Focus is requested on the first frame alone; repeating it would keep pulling the player back
    // from the buttons.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(320.0f);
    const bool entered =
        ImGui::InputText("##label", rename_buffer_.data(), rename_buffer_.size(), ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::Dummy(ImVec2(0, 4));
    // The button stands before the || so that it is also drawn in the frame where Enter was
    // pressed.
    if (page_button("Save", {}, ButtonStyle::primary) || entered) {
      actions_.rename_slot(rename_slot_, rename_buffer_.data());
      rename_slot_ = -1;
      ImGui::CloseCurrentPopup();
    }
    same_line_if_fits(page_button_width("Cancel"));
    if (page_button("Cancel", {}) || cancel_key_pressed()) {
      rename_slot_ = -1;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }

  if (ImGui::BeginPopupModal("Delete state?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::Text("Delete %s? It is moved to the Trash.", slot_name(delete_slot_).c_str());
    ImGui::Dummy(ImVec2(0, 4));
    if (page_button("Delete", {}, ButtonStyle::primary)) {
      actions_.delete_slot(delete_slot_);
      delete_slot_ = -1;
      ImGui::CloseCurrentPopup();
    }
    same_line_if_fits(page_button_width("Cancel"));
    // The result is kept in a variable because SetItemDefaultFocus applies to the item just
    // submitted and must directly follow Cancel. Enter then cancels unless the player moves to
    // Delete.
    const bool cancelled = page_button("Cancel", {});
    ImGui::SetItemDefaultFocus();
    if (cancelled || cancel_key_pressed()) {
      delete_slot_ = -1;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

}  // namespace quillmere
