// The save pages as the player meets them: what a file picked in each dialog does (battery import,
// confirmation, cancel, backups, export; state import and export), the slot grid's geometry, the
// shortened titles, the shortcut confirmation, and the States page worked with the keyboard.
#include "session/state_transfer.h"
#include "ui/file_dialogs.h"
#include "ui/menu_widgets.h"
#include "ui/save_transfer.h"
#include "ui/shortcut_section.h"
#include "ui/states_page.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include "base/file_io.h"
#include "storage/battery_transfer.h"
#include "storage/config.h"
#include "storage/data_folder.h"
#include "storage/state_file.h"
#include "storage/state_slots.h"
#include "support/fake_session_actions.h"
#include "support/temp_folder.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::fresh_folder;

// Runs the save and state code on real files in fresh folders, with a fake session standing for
// the running game. In the transfer tests a chosen file becomes a pending import, confirm()
// carries it out, and the status line and the bytes on disk are compared. The page tests draw Dear
// ImGui frames without a display, send key events, and find the focused control by matching its id
// with the controls recorded in PanelState. Images from game_image differ by fill byte, which
// tells whose bytes ended up in a file; the copy has a fixed length of eight because the header
// starts with zero bytes.
Bytes game_image(std::uint8_t fill) {
  Bytes image(battery_image_size, fill);
  std::memcpy(image.data(), "\0\0NRHCME", 8);
  return image;
}

// A battery file beside its backups folder, and the transfer flows over it.
struct TransferFixture {
  // The folder member is declared before battery, so it is ready when the battery path is built
  // from it. The saves folder is created but no battery file is, so a test that needs an existing
  // save writes one itself.
  TransferFixture() : folder(fresh_folder()), battery(folder / "saves" / "game.sav") {
    std::filesystem::create_directories(battery.parent_path());
    session.game = false;
    session.battery = battery;
    // Stands for the game writing its memory to the battery file. The fill 0x22 differs from the
    // 0x11 that tests put on disk, so a backup shows whether it was taken before or after the
    // flush.
    session.on_flush = [this] { write_file_atomic(battery, game_image(0x22)); };
    transfer.emplace(session);
  }
  std::vector<std::filesystem::path> backups() const { return list_backups(backups_folder(battery), "game"); }

  std::filesystem::path folder, battery;
  test::FakeSessionActions session;
  // These references name fields of the session member above, and on_flush captures this. A copied
  // fixture would still point into the original, so a fixture is used where it was built.
  bool& running = session.game;
  std::string& calls = session.calls;
  StatusLine& status = session.line;
  // An optional lets a test replace the transfer with one that has a second callback, as the
  // unwritten progress test does with emplace.
  std::optional<SaveTransfer> transfer;
};

TEST(SaveTransfer, ImportWaitsForConfirmationThenBacksUpAndReplaces) {
  TransferFixture f;
  write_file_atomic(f.battery, game_image(0x11));
  write_file_atomic(f.folder / "mine.srm", game_image(0x33));

  // Choosing the file only prepares the import; the battery file keeps its 0x11 bytes until
  // confirm().
  f.transfer->import_file(f.folder / "mine.srm");
  ASSERT_TRUE(f.transfer->pending());
  EXPECT_TRUE(f.transfer->take_confirm_request());
  EXPECT_FALSE(f.transfer->take_confirm_request()) << "the popup is asked for once";
  EXPECT_EQ(f.transfer->pending()->display_name, "mine.srm");
  EXPECT_EQ(f.transfer->pending()->description, "raw 8 KiB EEPROM");
  EXPECT_EQ(read_file(f.battery), game_image(0x11)) << "nothing is written before Replace save";

  f.transfer->confirm();
  EXPECT_EQ(read_file(f.battery), game_image(0x33));
  // The single backup must hold 0x11, the bytes from before the import, so the copy has to be made
  // before the battery file is overwritten.
  ASSERT_EQ(f.backups().size(), 1u);
  EXPECT_EQ(read_file(f.backups()[0]), game_image(0x11));
  EXPECT_EQ(f.status.text, "Imported mine.srm. The previous save was backed up.");
  EXPECT_FALSE(f.status.error);
  EXPECT_FALSE(f.transfer->pending());
}

TEST(SaveTransfer, RunningGameIsWrittenOutBeforeTheBackupAndRestartedAfter) {
  TransferFixture f;
  f.running = true;
  write_file_atomic(f.battery, game_image(0x11));
  // An image filled with 0xFF carries no game header, yet it is accepted as a blank save and gets
  // a note, unlike the 0x5A image in the refusal test.
  write_file_atomic(f.folder / "blank.sav", Bytes(battery_image_size, 0xFF));
  f.transfer->import_file(f.folder / "blank.sav");
  ASSERT_TRUE(f.transfer->pending());
  EXPECT_EQ(f.transfer->pending()->note, "This save is blank, so importing it starts the game with no progress.");

  f.transfer->confirm();
  // The fake appends a word for each call, so this one string checks both which calls were made
  // and their order: the flush comes first and the restart follows.
  EXPECT_EQ(f.calls, "flush restart ");
  ASSERT_EQ(f.backups().size(), 1u);
  EXPECT_EQ(read_file(f.backups()[0]), game_image(0x22)) << "the backup holds the game's latest progress";
  EXPECT_EQ(read_file(f.battery), Bytes(battery_image_size, 0xFF));
  EXPECT_EQ(f.status.text, "Imported blank.sav. The previous save was backed up. The game was restarted.");
}

// The running game's battery file lacks its progress: Replace save touches no file and asks the
// player; the import waits for the answer, and goes ahead when the player gives that progress up.
TEST(SaveTransfer, AnImportThatWouldLoseUnwrittenProgressAsksFirst) {
  TransferFixture f;
  int asked = 0;
  // Replaces the fixture's transfer with one whose second argument is called when an import would
  // lose progress; the counter shows how often the player is asked.
  f.transfer.emplace(f.session, [&] { ++asked; });
  f.running = true;
  f.session.unwritten = true;
  f.session.on_flush = {};  // the write fails: the file keeps what it held
  write_file_atomic(f.battery, game_image(0x11));
  write_file_atomic(f.folder / "mine.sav", game_image(0x33));
  f.transfer->import_file(f.folder / "mine.sav");

  // The flush is tried, but progress stays unwritten, so confirm() stops before the backup and
  // calls the callback. The pending import is kept, since the answer comes in a later call.
  f.transfer->confirm();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f.calls, "flush ") << "no restart";
  EXPECT_EQ(read_file(f.battery), game_image(0x11));
  EXPECT_TRUE(f.backups().empty());
  ASSERT_TRUE(f.transfer->pending()) << "the import waits for the answer";

  // Discard goes through the same steps again, which is why the log holds two flushes, but it does
  // not ask a second time. The backup and the restart then follow as in an ordinary import.
  f.transfer->confirm(UnwrittenProgress::discard);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f.calls, "flush flush restart ");
  EXPECT_EQ(read_file(f.battery), game_image(0x33));
  EXPECT_EQ(f.status.text, "Imported mine.sav. The previous save was backed up. The game was restarted.");
}

TEST(SaveTransfer, RefusalsAndCancelLeaveEveryFileAsItWas) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* status;
  };
  // Three separate reasons to refuse: a wrong size, the right size without the game header, and a
  // save state's extension. The last file has the same bytes that import well as mine.srm, so its
  // name alone decides.
  const Case cases[] = {
      {"short.sav", Bytes(1000, 1),
       "Unrecognized save size (1000 bytes). Lanternvale: Ember Chronicle uses a 8 KiB EEPROM save (8192 bytes, "
       ".sav or .srm)."},
      {"other.sav", Bytes(battery_image_size, 0x5A),
       "This save doesn't belong to Lanternvale: Ember Chronicle (its game header is missing)."},
      {"game.ss1", game_image(0x33),
       "That is a save state, not a battery save. Save states from other emulators can't be imported; use the "
       "in-game save file instead (.sav or .srm)."},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps one refusal's status line and files from passing for the
    // next one's.
    TransferFixture f;
    write_file_atomic(f.battery, game_image(0x11));
    write_file_atomic(f.folder / c.name, c.bytes);
    f.transfer->import_file(f.folder / c.name);
    EXPECT_FALSE(f.transfer->pending()) << c.name;
    EXPECT_EQ(f.status.text, c.status);
    EXPECT_TRUE(f.status.error);
    EXPECT_EQ(read_file(f.battery), game_image(0x11)) << c.name;
    EXPECT_TRUE(f.backups().empty()) << c.name;
  }

  TransferFixture f;
  write_file_atomic(f.battery, game_image(0x11));
  f.transfer->import_file(f.folder / "missing.sav");
  EXPECT_EQ(f.status.text, "Could not read " + (f.folder / "missing.sav").string());
  write_file_atomic(f.folder / "mine.sav", game_image(0x33));
  f.transfer->import_file(f.folder / "mine.sav");
  // Cancel drops the pending import, so the confirm() after it finds nothing to do and makes no
  // backup either.
  f.transfer->cancel();
  f.transfer->confirm();  // nothing is pending any more
  EXPECT_EQ(read_file(f.battery), game_image(0x11));
  EXPECT_TRUE(f.backups().empty());
}

TEST(SaveTransfer, BackupNamedWithACounterIsRestoredFilledToTheImageSize) {
  TransferFixture f;
  write_file_atomic(f.battery, game_image(0x11));
  const std::filesystem::path backup = backups_folder(f.battery) / "game-20250309-140559-2.sav";
  std::filesystem::create_directories(backup.parent_path());
  // The backup is shorter than an image and has no game header; restoring it must still work, so
  // the header that import_file asks for is not required here.
  write_file_atomic(backup, Bytes(512, 0x44));
  ASSERT_EQ(f.transfer->backups(), std::vector<std::filesystem::path>{backup});

  f.transfer->restore_backup(backup);
  ASSERT_TRUE(f.transfer->pending());
  // Two backups in one second: the second's counter does not hide its date.
  EXPECT_EQ(f.transfer->pending()->display_name, "the backup from 2025-03-09 14:05:59");
  EXPECT_EQ(f.transfer->pending()->description, "backup");
  f.transfer->confirm();
  // The 512 stored bytes come first and the remaining 8192 - 512 = 7680 are filled with 0xFF.
  Bytes expected(battery_image_size, 0xFF);
  std::fill_n(expected.begin(), 512, 0x44);
  EXPECT_EQ(read_file(f.battery), expected);
  EXPECT_EQ(f.status.text, "Imported the backup from 2025-03-09 14:05:59. The previous save was backed up.");
}

TEST(SaveTransfer, NoSaveIsReplacedWithoutItsBackup) {
  TransferFixture f;
  write_file_atomic(f.battery, game_image(0x11));
  write_file_atomic(f.folder / "mine.sav", game_image(0x33));
  // A file where the backups folder belongs: no backup can be made.
  write_file_atomic(backups_folder(f.battery), game_image(0x55));
  f.transfer->import_file(f.folder / "mine.sav");
  ASSERT_TRUE(f.transfer->pending());
  // The backup fails because its folder cannot be created where a file stands. The import must
  // then stop before writing, or the 0x11 save would be lost with no copy of it.
  f.transfer->confirm();
  EXPECT_EQ(read_file(f.battery), game_image(0x11));
  EXPECT_EQ(f.status.text, "The current save could not be backed up into " + backups_folder(f.battery).string() +
                               ", so it was not replaced.");
  EXPECT_TRUE(f.status.error);

  // With no save yet there is nothing to back up, and the import goes ahead.
  std::filesystem::remove(f.battery);
  // The file still blocks the backups folder, so success here shows that the backup step was
  // skipped, not that it worked. The status text accordingly says nothing of a backup.
  f.transfer->import_file(f.folder / "mine.sav");
  f.transfer->confirm();
  EXPECT_EQ(read_file(f.battery), game_image(0x33));
  EXPECT_EQ(f.status.text, "Imported mine.sav.");
}

TEST(SaveTransfer, ExportWritesARawSaveAndSaysWhenThereIsNone) {
  TransferFixture f;
  // No game runs and no battery file exists, so there is nothing to flush or to copy, and the
  // export ends in an error.
  f.transfer->export_to(f.folder / "out");
  EXPECT_EQ(f.status.text, "There is no save to export yet. Play the game first.");
  EXPECT_TRUE(f.status.error);

  f.running = true;  // the game's memory is written out first
  // The flush creates the battery file with 0x22, and the export then copies it. The chosen name
  // has no extension, so .sav is added: out becomes out.sav.
  f.transfer->export_to(f.folder / "out");
  EXPECT_EQ(read_file(f.folder / "out.sav"), game_image(0x22));
  EXPECT_EQ(f.status.text,
            "Exported to " + (f.folder / "out.sav").string() + " (raw 8 KiB, works in mGBA, VBA-M and RetroArch).");
  EXPECT_FALSE(f.status.error);
}

TEST(StateTransfer, ImportAndExportThroughTheDialogAnswers) {
  const auto folder = fresh_folder();
  // The last argument replaces a value that is already set. The environment belongs to the
  // process, so the change outlasts this test.
  setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
  const std::string sha(40, 'a'), other_sha(40, 'b');
  // The slots are tied to the hash of forty a's. The two files below differ in hash and label but
  // share the snapshot, so the hash must be what gets the second one refused.
  StateSlots slots(folder / "states", sha, folder / "game.sav");
  const std::vector<std::uint16_t> picture(thumbnail_pixels, 0x1F);
  const auto machine = test::idle_machine();
  const Bytes snapshot = machine->save_snapshot();
  write_file_atomic(folder / "ours.qmst", build_state_file(sha, 1000, 60, "Cave", picture, snapshot));
  write_file_atomic(folder / "theirs.qmst", build_state_file(other_sha, 1000, 60, "", picture, snapshot));

  // The dialogs answer on another thread; the page's handlers run when the main thread takes them.
  FileDialogs dialogs;
  std::vector<StatusLine> results;
  // The thread only posts answers and is joined before results is read. The handlers run inside
  // take_answers() on the main thread, so results needs no lock.
  std::thread([&] {
    dialogs.post_answer(
        [&](const std::filesystem::path& p) { results.push_back(import_state_from(slots, 3, p, *machine)); },
        folder / "ours.qmst");
    dialogs.post_answer(
        [&](const std::filesystem::path& p) { results.push_back(import_state_from(slots, 3, p, *machine)); },
        folder / "theirs.qmst");
    dialogs.post_answer([&](const std::filesystem::path& p) { results.push_back(export_state_to(slots, 3, p)); },
                        folder / "out.qmst");
    dialogs.post_answer([&](const std::filesystem::path& p) { results.push_back(export_state_to(slots, 4, p)); },
                        folder / "empty.qmst");
  }).join();
  EXPECT_TRUE(results.empty());
  dialogs.take_answers();
  dialogs.take_answers();  // each answer is handled once
  // Four answers and two calls of take_answers() give four results, not eight. The ASSERT guards
  // the indexing below.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].text, "Imported into Slot 3.");
  EXPECT_EQ(results[1].text, "That save state was made with a different ROM.");
  EXPECT_TRUE(results[1].error);
  EXPECT_EQ(slots.slot_info(3).label, "Cave") << "a refused import leaves the slot as it was";
  EXPECT_EQ(results[2].text, "Exported Slot 3.");
  // Import followed by export gives back the same bytes, so neither step alters the label, picture
  // or snapshot.
  EXPECT_EQ(read_file(folder / "out.qmst"), read_file(folder / "ours.qmst"));
  EXPECT_EQ(results[3].text, "Slot 4 is empty.");
  EXPECT_TRUE(results[3].error);
}

// zenity opens a location without a trailing "/" in its parent, with the folder merely selected.
TEST(FileDialogs, AFolderIsOpenedInsideItself) {
  // A missing slash is added, an existing one is not doubled, and an empty path stays empty,
  // because adding a slash to it would name the root folder. The accented letter comes out as its
  // two UTF-8 bytes.
  EXPECT_EQ(dialog_folder_location("/home/me/Games"), "/home/me/Games/");
  EXPECT_EQ(dialog_folder_location("/home/me/Games/"), "/home/me/Games/");
  EXPECT_EQ(dialog_folder_location(std::filesystem::path(u8"/home/me/Spi\u00e9le")), "/home/me/Spi\xc3\xa9le/");
  EXPECT_EQ(dialog_folder_location({}), "");
}

TEST(StatesPageLayout, GridColumnsAndCardWidths) {
  struct Case {
    float width;
    int columns;
    float card;
    float thumb_height;
  };
  // The numbers fit gaps of 12 between cards, rounded down: (700 - 2 * 12) / 3 gives 225 and (680
  // - 12) / 2 gives 334. A picture is the card less 24 wide and two thirds of that high: 225 - 24
  // = 201 gives 134. At 150 a single card takes the whole width.
  for (const Case& c :
       {Case{700, 3, 225, 134}, Case{680, 2, 334, 206}, Case{150, 1, 150, 84}, Case{1200, 5, 230, 137}}) {
    const SlotGrid grid = slot_grid(c.width);
    EXPECT_EQ(grid.columns, c.columns) << c.width;
    EXPECT_EQ(grid.card_width, c.card) << c.width;
    EXPECT_EQ(grid.thumb_width, c.card - 24) << c.width;
    EXPECT_EQ(grid.thumb_height, c.thumb_height) << c.width;
  }
}

TEST(StatesPageLayout, LongTitlesEndInDots) {
  // Ten units for each byte make a limit of 120 equal to twelve bytes. "Slot 1: Cave" is exactly
  // twelve and stays whole; the longer title keeps nine and gives three to the dots.
  const auto ten_per_character = [](const std::string& text) { return 10.0f * static_cast<float>(text.size()); };
  EXPECT_EQ(fit_title("Slot 1: Cave", 120, ten_per_character), "Slot 1: Cave");
  EXPECT_EQ(fit_title("Slot 1: Before the lighthouse boss", 120, ten_per_character), "Slot 1: B...");
  // Characters, not bytes, give way: a label in another script is not cut inside a letter.
  const std::string cut = fit_title("Slot 2: \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 120, ten_per_character);
  // The prefix takes 8 bytes and the dots 3. One more letter of two bytes would make 13, over the
  // limit of 12, so no letter is kept and the title ends at 11.
  EXPECT_EQ(cut, "Slot 2: ...");
}

TEST(StatesPageLayout, ShortcutHintNamesTheFirstBindings) {
  const auto folder = fresh_folder();
  Config config{DataFolder{folder}};
  EXPECT_EQ(state_shortcut_hint(config), "Page Up save  F9 new  Page Down load  F6/F7 slot");
  // The value "none" is shown as "unbound", and of the two keys given for loading only the first,
  // F5, is named. Actions that were not set keep their default keys.
  config.set("input.hotkey.save_new_slot", "none");
  config.set("input.hotkey.load_state", "key:F5 | key:F8");
  EXPECT_EQ(state_shortcut_hint(config), "Page Up save  unbound new  F5 load  F6/F7 slot");
}

TEST(ShortcutSection, ForeignLauncherIsReplacedOnlyAfterTheAnswer) {
  const auto folder = fresh_folder();
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  setenv("HOME", folder.c_str(), 1);
  // The path is asked for after the environment is set, so the launcher is looked for inside the
  // temporary folder and not in the user's own home.
  const std::filesystem::path path = shortcut_path(ShortcutTarget::applications);
  std::filesystem::create_directories(path.parent_path());
  test::write_text(path, "[Desktop Entry]\nName=Someone else's\n");

  std::vector<std::string> notices;
  ShortcutSection section([&](const std::string& text, double) { notices.push_back(text); });
  // Meeting a foreign file, create() writes nothing. It remembers the target and puts a question
  // in message(), which either cancel_replace() or confirm_replace() then answers.
  section.create(ShortcutTarget::applications);
  ASSERT_EQ(section.awaiting_confirmation(), ShortcutTarget::applications);
  EXPECT_NE(section.message().find("was not created by Quillmere. Replace it?"), std::string::npos);
  section.cancel_replace();
  EXPECT_EQ(shortcut_status(ShortcutTarget::applications), ShortcutOwnership::foreign);

  // Cancelling ended the first question, so create() has to raise it again before
  // confirm_replace() has a target to act on.
  section.create(ShortcutTarget::applications);
  section.confirm_replace();
  EXPECT_FALSE(section.awaiting_confirmation());
  EXPECT_EQ(shortcut_status(ShortcutTarget::applications), ShortcutOwnership::ours);
  EXPECT_EQ(section.message().rfind("Shortcut created:\n", 0), 0u) << section.message();
  EXPECT_FALSE(section.message_is_error());
  // Two calls of create(), one cancel and one confirmation add up to a single notice.
  ASSERT_EQ(notices.size(), 1u);

  section.remove(ShortcutTarget::applications);
  EXPECT_EQ(section.message(), "Shortcut moved to the Trash.");
  EXPECT_EQ(shortcut_status(ShortcutTarget::applications), ShortcutOwnership::none);
}

// A Dear ImGui context with the keyboard on, and frames of one window drawn by `draw`.
struct WindowFrames {
  // No platform or renderer backend is attached, so the display size and frame time are set by
  // hand. Asking for the font texture builds the atlas that NewFrame needs; the pixels themselves
  // are not used. A null IniFilename keeps Dear ImGui from writing a settings file.
  WindowFrames() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60.0f;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    unsigned char* pixels = nullptr;
    int atlas_width = 0, atlas_height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
  }
  ~WindowFrames() { ImGui::DestroyContext(); }
  // Position and size are set again in each frame, so the layout depends on the given width and
  // not on earlier frames. Render() closes the frame, and nothing is shown on a screen.
  template <class Draw>
  void frame(Draw draw, float width = 760) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, 800));
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoSavedSettings);
    draw();
    ImGui::End();
    ImGui::Render();
  }
};

// "Add to desktop" becomes "Update desktop shortcut" once the shortcut is made; the focus (and its
// ring) stays on the button.
TEST(ShortcutSection, TheRenamedButtonKeepsTheFocus) {
  const auto folder = fresh_folder();
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("HOME", folder.c_str(), 1);
  WindowFrames frames;
  ShortcutSection section([](const std::string&, double) {});
  PanelState state;
  const auto frame = [&] {
    frames.frame([&] {
      begin_page_controls(state);
      section.draw();
      end_page_controls();
    });
  };
  // Dear ImGui knows the focus as an id. The controls recorded during the last frame turn it back
  // into a label, held in the page field; an empty string means that no recorded control has the
  // focus.
  const auto focused = [&]() -> std::string {
    for (const NavRow& control : state.page_controls)
      if (control.focus_id == ImGui::GetCurrentContext()->NavId) return control.page;
    return {};
  };
  // The key goes down in one frame and up in the next, which makes it one press. The further frame
  // lets its effect reach the recorded controls before the focus is read.
  const auto press = [&](ImGuiKey key) {
    ImGui::GetIO().AddKeyEvent(key, true);
    frame();
    ImGui::GetIO().AddKeyEvent(key, false);
    frame();
    frame();
  };
  state.focus_page_request = true;
  frame();
  frame();
  // The limit of four presses keeps the loop from running on if the button cannot be reached; the
  // ASSERT then reports where the focus stopped.
  for (int i = 0; i < 4 && focused() != "Add to desktop"; ++i) press(ImGuiKey_DownArrow);
  ASSERT_EQ(focused(), "Add to desktop");
  press(ImGuiKey_Enter);
  ASSERT_EQ(shortcut_status(ShortcutTarget::desktop), ShortcutOwnership::ours);
  // The lookup goes by id, so finding the new label shows that the button kept its id when its
  // text changed. An id made from the visible text would have lost the focus here.
  EXPECT_EQ(focused(), "Update desktop shortcut");
  EXPECT_TRUE(ImGui::GetCurrentContext()->NavCursorVisible);
}

// A disabled button (the Load of an empty slot) never shows the accent that invites a click.
TEST(Buttons, DisabledButtonsOfEveryStyleLookDisabled) {
  WindowFrames frames;
  for (ButtonStyle style : {ButtonStyle::primary, ButtonStyle::secondary, ButtonStyle::quiet}) {
    std::vector<ImU32> colours;
    frames.frame([&] {
      ImGui::BeginDisabled();
      theme_button("Load", ImVec2(120, 36), style);
      ImGui::EndDisabled();
      // The colours are read from the vertices inside the draw callback, while the button's window
      // is still the current one.
      for (const ImDrawVert& vertex : ImGui::GetWindowDrawList()->VtxBuffer) colours.push_back(vertex.col);
    });
    for (const ImVec4& accent : {palette.accent, palette.accent_hover, palette.accent_active, palette.on_accent}) {
      // The alpha byte is masked off on both sides, so an accent that is merely faded still counts
      // as an accent.
      const ImU32 rgb = ImGui::ColorConvertFloat4ToU32(accent) & 0x00FFFFFF;
      EXPECT_EQ(std::count_if(colours.begin(), colours.end(), [&](ImU32 c) { return (c & 0x00FFFFFF) == rgb; }), 0)
          << "style " << int(style);
    }
    // With the last argument true, each style must give the fill and text of the plain secondary
    // button and keep its outline, even though the second argument is set as well.
    const ButtonColours drawn = button_colours(style, true, false, true);
    const ButtonColours plain = button_colours(ButtonStyle::secondary, false, false, true);
    EXPECT_TRUE(drawn.fill.x == plain.fill.x && drawn.text.x == plain.text.x && drawn.outline) << int(style);
  }
}

// The page drawn in a window of its own and worked with the keyboard alone.
struct PageDriver {
  // The page is built last, after the host, the session's slots and its machine are filled in. The
  // close_menu callback captures this, so a driver must stay where it was built.
  explicit PageDriver(const std::filesystem::path& folder)
      : config(DataFolder{folder}), slots(folder / "states", std::string(40, 'a'), folder / "game.sav") {
    host.config = &config;
    host.close_menu = [this] { closed = true; };
    session.state_slots = &slots;
    session.machine = machine.get();
    page.emplace(session, host, dialogs);
  }
  void frame() {
    frames.frame(
        [&] {
          begin_page_controls(state);
          page->draw();
          end_page_controls();
        },
        width);
  }
  void press(ImGuiKey key) {
    ImGui::GetIO().AddKeyEvent(key, true);
    frame();
    ImGui::GetIO().AddKeyEvent(key, false);
    frame();
    frame();
  }
  std::string focused() const {
    for (const NavRow& control : state.page_controls)
      if (control.focus_id == ImGui::GetCurrentContext()->NavId) return control.page;
    return {};
  }

  WindowFrames frames;  // first: the context outlives the page
  Config config;
  StateSlots slots;
  FileDialogs dialogs;
  StatesHost host;
  PanelState state;
  std::unique_ptr<Machine> machine = test::idle_machine();
  test::FakeSessionActions session;
  std::optional<StatesPage> page;
  float width = 760;
  // Short names for the fake session's records, so a test can set the current slot and read which
  // slots the page saved or loaded.
  int& current = session.current;
  std::vector<int>& loaded = session.loaded;
  std::vector<int>& saved = session.saved;
  bool closed = false;
};

TEST(StatesPageKeys, SaveAndLoadAreReachedWithArrowKeysAndEnter) {
  PageDriver driver(fresh_folder());
  driver.state.focus_page_request = true;
  driver.frame();
  driver.frame();
  EXPECT_EQ(driver.focused(), "Show folder") << "the disabled undo button is passed over";

  // Down through the page to the first card's picture, whose Enter makes slot 1 current.
  for (int i = 0; i < 8 && driver.focused() != "Slot 1 picture"; ++i) driver.press(ImGuiKey_DownArrow);
  ASSERT_EQ(driver.focused(), "Slot 1 picture");
  // Slot 5 is set first, so that a 1 afterwards can only come from the Enter press.
  driver.current = 5;
  driver.press(ImGuiKey_Enter);
  EXPECT_EQ(driver.current, 1);

  for (int i = 0; i < 4 && driver.focused() != "Save"; ++i) driver.press(ImGuiKey_DownArrow);
  ASSERT_EQ(driver.focused(), "Save");
  driver.press(ImGuiKey_Enter);
  EXPECT_EQ(driver.saved, std::vector<int>{1});
  // Load takes the focus here after the save, while on an empty slot it is passed over, as
  // AnEmptySlotOffersNoLoad checks.
  driver.press(ImGuiKey_RightArrow);
  ASSERT_EQ(driver.focused(), "Load");
  driver.press(ImGuiKey_Enter);
  EXPECT_EQ(driver.loaded, std::vector<int>{1});
  EXPECT_TRUE(driver.closed) << "a successful load closes the menu";
  driver.press(ImGuiKey_RightArrow);
  ASSERT_EQ(driver.focused(), "...");
  driver.press(ImGuiKey_Enter);
  // The flags accept any popup at any level, so the menu's id does not have to be known here.
  EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
}

// Where no xdg-open is installed the folder cannot be shown; the page says so and where it is.
TEST(StatesPageKeys, ShowFolderWithoutAFileManagerNamesTheFolder) {
  const auto folder = fresh_folder();
  std::filesystem::create_directories(folder / "empty-bin");
  // The value is copied into a string before PATH is changed, since the pointer from getenv may
  // not outlive the setenv below.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (folder / "empty-bin").c_str(), 1);
  PageDriver driver(folder);
  driver.state.focus_page_request = true;
  driver.frame();
  driver.frame();
  ASSERT_EQ(driver.focused(), "Show folder");
  driver.press(ImGuiKey_Enter);
  // PATH is put back right after the key press, before the results are checked, so that later
  // tests can find programs again.
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(driver.session.line.text, "Couldn't open the folder. It is " + driver.slots.dir().string());
  EXPECT_TRUE(driver.session.line.error);
}

TEST(StatesPageKeys, AnEmptySlotOffersNoLoad) {
  PageDriver driver(fresh_folder());
  driver.state.focus_page_request = true;
  driver.frame();
  // Moving down may end on either side of the disabled Load. From "..." the left arrow then has to
  // jump over it to Save, and from Save the focus stays where it is.
  for (int i = 0; i < 12 && driver.focused() != "Save" && driver.focused() != "..."; ++i)
    driver.press(ImGuiKey_DownArrow);
  // Slot 4 serves as a marker: if a key press selected or loaded the empty slot, the current slot
  // would no longer be 4.
  driver.current = 4;
  driver.press(ImGuiKey_LeftArrow);
  ASSERT_EQ(driver.focused(), "Save") << "the disabled Load is passed over";
  driver.press(ImGuiKey_RightArrow);
  EXPECT_EQ(driver.focused(), "...") << "the disabled Load is passed over";
  driver.press(ImGuiKey_Enter);  // the "..." menu opens; nothing is loaded
  EXPECT_EQ(driver.loaded, std::vector<int>{});
  EXPECT_EQ(driver.current, 4) << "the empty slot did not become current";
}

TEST(StatesPageLayout, RowsOfButtonsWrapInANarrowPage) {
  PageDriver driver(fresh_folder());
  driver.width = 380;  // the page beside the navigation in the smallest window, at a large menu size
  // Several frames are drawn so that sizes measured in one can be used in the next before the
  // controls are checked.
  for (int i = 0; i < 3; ++i) driver.frame();
  std::set<std::string> seen, cut_off;
  for (const NavRow& control : driver.state.page_controls) {
    seen.insert(control.page);
    if (control.cut_off) cut_off.insert(control.page);
  }
  // Finding these two controls first shows that the page was really drawn; without that, an empty
  // page would also have nothing cut off. Comparing sets of names makes a failure list the
  // controls concerned.
  EXPECT_TRUE(seen.count("Save to new slot"));
  EXPECT_TRUE(seen.count("Save state shortcut:"));
  EXPECT_EQ(cut_off, std::set<std::string>{});
}

TEST(StatesPageLayout, LoadExportAndRenameNeedAUsableState) {
  // A default SlotInfo counts as an empty slot. The damaged one exists but carries an error, so
  // existence alone must not be enough to offer the three actions.
  SlotInfo empty;
  SlotInfo damaged;
  damaged.exists = true;
  damaged.error = "This state was made by another game.";
  SlotInfo usable;
  usable.exists = true;
  const struct {
    const SlotInfo& info;
    bool offered;
  } cases[] = {{empty, false}, {damaged, false}, {usable, true}};
  for (const auto& c : cases) {
    const SlotActions actions = slot_actions(c.info);
    EXPECT_EQ(actions.load, c.offered) << c.info.error;
    EXPECT_EQ(actions.export_file, c.offered) << c.info.error;
    EXPECT_EQ(actions.rename, c.offered) << c.info.error;
  }
}

// A short window over a long page: the status line sits below what is shown.
struct StatusLineDriver {
  StatusLineDriver() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int atlas_width = 0, atlas_height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
  }
  ~StatusLineDriver() { ImGui::DestroyContext(); }
  // Draws one frame and returns the page's scroll position.
  float frame(const StatusLine& status) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 200));
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoSavedSettings);
    // The filler is 600 high in a window of 200, so the status line drawn after it starts out of
    // sight.
    ImGui::Dummy(ImVec2(10, 600));
    draw_status_line(status);
    // Read before End(), this is the scroll position the current frame was drawn with. A scroll
    // asked for during the frame shows up in the next one.
    const float scroll = ImGui::GetScrollY();
    ImGui::End();
    ImGui::Render();
    return scroll;
  }
};

TEST(StatusLine, ANewResultScrollsIntoViewButAPageOpenedLaterStartsAtTheTop) {
  const StatusLine refusal{"Unrecognized save size (1000 bytes).", true};
  {
    // Each block has its own driver and so its own Dear ImGui context, which is destroyed at the
    // closing brace. The second case therefore starts with no memory of the first one's window.
    StatusLineDriver shown_when_it_comes;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown_when_it_comes.frame({}), 0.0f);
    // The first frame with the new text only asks for the scroll, so its return value is ignored
    // and the next frame is measured. With 600 of filler above the line and 200 of window, the
    // bottom lies past 400.
    shown_when_it_comes.frame(refusal);
    EXPECT_GT(shown_when_it_comes.frame(refusal), 400.0f) << "the line under the window's edge is brought up";
  }
  {
    StatusLineDriver opened_later;
    // The text is already there in this window's first frame, so it counts as old and the page
    // must stay at the top in all three frames.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(opened_later.frame(refusal), 0.0f) << "frame " << i;
  }
}

}  // namespace
}  // namespace quillmere
