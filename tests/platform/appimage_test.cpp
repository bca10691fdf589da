/*
 * Checks how the program finds its own file and folder when it may be running from an AppImage,
 * and that portable data follows the image. The first test passes rows of variable values and
 * executable paths straight to locate_program, so it needs neither a real image nor a changed
 * environment. The second builds a small folder tree, gives the located folder to
 * choose_data_folder and checks which data folder comes out.
 */
#include "platform/appimage.h"
#include "storage/data_folder.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quillmere::platform {
namespace {

// One row: the inputs, then the expected location. A null pointer stands for a variable that is
// not set, an empty string for one set to nothing.
struct Case {
  const char* what;
  const char* appimage;
  const char* appdir;
  const char* executable;
  bool from_appimage;
  const char* file;
  const char* folder;
};

TEST(AppImageLocation, TheImageFileStandsForTheProgramOnlyWhenRunningInsideItsMount) {
  const Case cases[] = {
      {"plain build", nullptr, nullptr, "/opt/q/quillmere", false, "/opt/q/quillmere", "/opt/q"},
      {"from the mount", "/home/p/Games/Quillmere-1.7.1-Linux-x64.AppImage", "/tmp/.mount_QuillAb12",
       "/tmp/.mount_QuillAb12/usr/bin/quillmere", true, "/home/p/Games/Quillmere-1.7.1-Linux-x64.AppImage",
       "/home/p/Games"},
      {"mount named with a final slash", "/home/p/Q.AppImage", "/tmp/.mount_Q/", "/tmp/.mount_Q/usr/bin/quillmere",
       true, "/home/p/Q.AppImage", "/home/p"},
      {"extracted and run", "/media/usb/Q.AppImage", "/tmp/appimage_extracted_3f/squashfs-root",
       "/tmp/appimage_extracted_3f/squashfs-root/usr/bin/quillmere", true, "/media/usb/Q.AppImage", "/media/usb"},
      {"variables inherited by a plain build", "/home/p/Q.AppImage", "/tmp/.mount_Q", "/opt/q/quillmere", false,
       "/opt/q/quillmere", "/opt/q"},
      {"a neighbour whose name only starts like the mount", "/home/p/Q.AppImage", "/tmp/.mount_Q",
       "/tmp/.mount_Q2/usr/bin/quillmere", false, "/tmp/.mount_Q2/usr/bin/quillmere", "/tmp/.mount_Q2/usr/bin"},
      {"no APPDIR", "/home/p/Q.AppImage", nullptr, "/tmp/.mount_Q/usr/bin/quillmere", false,
       "/tmp/.mount_Q/usr/bin/quillmere", "/tmp/.mount_Q/usr/bin"},
      {"relative APPIMAGE", "Q.AppImage", "/tmp/.mount_Q", "/tmp/.mount_Q/usr/bin/quillmere", false,
       "/tmp/.mount_Q/usr/bin/quillmere", "/tmp/.mount_Q/usr/bin"},
      {"APPDIR is the root folder", "/home/p/Q.AppImage", "/", "/usr/bin/quillmere", false, "/usr/bin/quillmere",
       "/usr/bin"},
      {"empty APPIMAGE", "", "/tmp/.mount_Q", "/tmp/.mount_Q/usr/bin/quillmere", false,
       "/tmp/.mount_Q/usr/bin/quillmere", "/tmp/.mount_Q/usr/bin"},
      {"image path with dot segments", "/home/p/./Games/../Q.AppImage", "/tmp/.mount_Q",
       "/tmp/.mount_Q/usr/bin/quillmere", true, "/home/p/Q.AppImage", "/home/p"},
      {"executable unknown", "/home/p/Q.AppImage", "/tmp/.mount_Q", "", false, "", ""},
  };
  for (const Case& c : cases) {
    // The image counts only if the executable lies below appdir, compared by whole folder names.
    // With appdir /tmp/.mount_Q, the executable /tmp/.mount_Q2/usr/bin/quillmere shares the
    // leading text but not the folder, so the result names the executable itself.
    const ProgramLocation where = locate_program(c.appimage, c.appdir, c.executable);
    EXPECT_EQ(where.from_appimage, c.from_appimage) << c.what;
    // Paths are compared by their parts without looking at the disk, so the row with dot segments
    // passes only if locate_program has already shortened /home/p/./Games/../Q.AppImage to
    // /home/p/Q.AppImage.
    EXPECT_EQ(where.file, std::filesystem::path(c.file)) << c.what;
    EXPECT_EQ(where.folder, std::filesystem::path(c.folder)) << c.what;
    // A rejected row must come back with an empty appdir even when one was passed in.
    EXPECT_EQ(where.appdir.empty(), !c.from_appimage) << c.what;
  }
}

// Portable mode from an AppImage: portable.txt and userdata sit beside the image file, never in the
// read-only mount (which has no portable.txt and cannot take a userdata folder).
TEST(AppImageLocation, PortableDataLivesBesideTheImageFile) {
  const auto folder = test::fresh_folder();
  const auto games = folder / "Games";
  const auto mount = folder / "mount";
  std::filesystem::create_directories(games);
  std::filesystem::create_directories(mount / "usr" / "bin");
  // The file is empty: its presence alone turns portable mode on.
  test::write_text(games / "portable.txt", "");
  const std::string image = (games / "Q.AppImage").string();
  const std::string appdir = mount.string();
  // Neither the image nor the executable exists here, only their folders, so the location has to
  // come from the paths alone.
  const ProgramLocation where = locate_program(image.c_str(), appdir.c_str(), mount / "usr" / "bin" / "quillmere");
  // The first function supplies the program folder and the second the per-user one, which must
  // lose because portable.txt lies beside the image.
  const DataFolder chosen = choose_data_folder({}, {[&] { return where.folder; }, [&] { return folder / "user"; }});
  EXPECT_TRUE(chosen.portable);
  EXPECT_EQ(chosen.data_dir, games / "userdata");
  EXPECT_EQ(chosen.program_dir, games);
  EXPECT_FALSE(std::filesystem::exists(mount / "usr" / "bin" / "userdata"));
}

}  // namespace
}  // namespace quillmere::platform
