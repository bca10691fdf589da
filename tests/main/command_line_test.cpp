// The executable as the external launcher and users call it: exit statuses and exact output.
#include "build_config.h"
#include "main/options.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace quillmere {
namespace {

using test::fresh_folder;
using test::read_text;

struct ProcessResult {
    int status = -1;
    std::string out, err;
};

std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ProcessResult run_quillmere(const std::vector<std::string>& args, const std::filesystem::path& work) {
    std::string command = quoted(QUILLMERE_EXECUTABLE);
    for (const auto& a : args) command += " " + quoted(a);
    command += " >" + quoted((work / "out.txt").string()) + " 2>" + quoted((work / "err.txt").string());
    // Keep the per-user folder inside the test's own folder.
    const std::string env = "XDG_DATA_HOME=" + quoted((work / "xdg").string()) + " ";
    const int raw = std::system(("cd " + quoted(work.string()) + " && " + env + command).c_str());
    ProcessResult run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = read_text(work / "out.txt");
    run.err = read_text(work / "err.txt");
    return run;
}

// A 16 MiB image with the supported cartridge header; the body is arbitrary.
std::vector<std::uint8_t> supported_image(const char* game_code = "K7QE") {
    std::vector<std::uint8_t> rom(16u << 20, 0xFF);
    for (std::size_t i = 0; i < 0x10000; ++i) rom[i] = std::uint8_t(i * 31 + 7);
    std::fill(rom.begin() + 0xA0, rom.begin() + 0xC0, 0);
    std::memcpy(&rom[0xA0], "KESTRELGLENX", 12);
    std::memcpy(&rom[0xAC], game_code, 4);
    std::memcpy(&rom[0xB0], "01", 2);
    rom[0xB2] = 0x96;
    int sum = 0;
    for (int i = 0xA0; i <= 0xBC; ++i) sum += rom[size_t(i)];
    rom[0xBD] = std::uint8_t(-sum - 0x19);
    return rom;
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(CommandLine, HelpPrintsTheUsageAndIgnoresTheRest) {
    const auto work = fresh_folder();
    const ProcessResult run = run_quillmere({"--help", "extra"}, work);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, usage_text());
    EXPECT_EQ(run.err, "");
}

TEST(CommandLine, LicencesPrintThreeTexts) {
    const auto work = fresh_folder();
    const ProcessResult run = run_quillmere({"--licenses"}, work);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("MIT License"), std::string::npos);
    EXPECT_NE(run.out.find("Dear ImGui"), std::string::npos);
    EXPECT_NE(run.out.find("SIL Open Font License"), std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "\n\n");
}

TEST(CommandLine, PrepareWithAMissingFile) {
    const auto work = fresh_folder();
    const ProcessResult run = run_quillmere({"--prepare", "--game", "missing.gba"}, work);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "progress 0.1 Checking your ROM\n");
    EXPECT_EQ(run.err, "quillmere: The ROM file could not be found: missing.gba\n");
    const ProcessResult no_rom = run_quillmere({"--prepare"}, work);
    EXPECT_EQ(no_rom.status, 2);
}

TEST(CommandLine, PrepareRejectsOtherFiles) {
    const auto work = fresh_folder();
    write_bytes(work / "notes.gba", std::vector<std::uint8_t>(4096, 'x'));
    const ProcessResult junk = run_quillmere({"--prepare", "--game", "notes.gba", "--pref-dir", "prefs"}, work);
    EXPECT_EQ(junk.status, 3);
    EXPECT_EQ(junk.out, "progress 0.1 Checking your ROM\n");
    EXPECT_EQ(junk.err, "quillmere: That file is not a Game Boy Advance ROM.\n");

    write_bytes(work / "europe.gba", supported_image("K7QP"));
    const ProcessResult europe = run_quillmere({"--prepare", "--game", "europe.gba", "--pref-dir", "prefs"}, work);
    EXPECT_EQ(europe.status, 3);
    EXPECT_EQ(europe.err.rfind("quillmere: That ROM is a European release of Lanternvale: Ember Chronicle.\n", 0), 0u)
        << europe.err;
    EXPECT_FALSE(std::filesystem::exists(work / "prefs" / "settings.ini"));
}

TEST(CommandLine, PrepareRemembersTheSupportedRom) {
    if (build::pinned_sha1[0] != '\0') GTEST_SKIP() << "this build pins the ROM fingerprint";
    const auto work = fresh_folder();
    write_bytes(work / "game.gba", supported_image());
    std::filesystem::create_directories(work / "prefs");
    test::write_text(work / "prefs" / "settings.ini", "audio.volume = 40\n");
    const ProcessResult run = run_quillmere({"--prepare", "--game", "game.gba", "--pref-dir", "prefs"}, work);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "progress 0.1 Checking your ROM\nprogress 0.9 Saving your ROM choice\nprogress 1 Ready\n");
    const std::string settings = read_text(work / "prefs" / "settings.ini");
    EXPECT_NE(settings.find("audio.volume = 40\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("rom.path = " + (work / "game.gba").string() + "\r\n"), std::string::npos) << settings;
    const auto sha_at = settings.find("rom.sha1 = ");
    ASSERT_NE(sha_at, std::string::npos);
    EXPECT_EQ(settings.substr(sha_at + 11 + 40, 2), "\r\n");
}

TEST(CommandLine, ModesNotBuiltYetFailClearly) {
    const auto work = fresh_folder();
    struct Case { std::vector<std::string> args; const char* names; };
    const Case cases[] = {
        {{"--export-save", "a.sav", "--import-save", "b.srm"}, "battery saves"},
        {{"--check-update"}, "updater"},
        {{"--create-shortcut", "desktop"}, "shortcuts"},
        {{"--headless", "--frames", "1"}, "headless runner"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = run_quillmere(c.args, work);
        EXPECT_EQ(run.status, 1) << c.names;
        EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("not available"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace quillmere
