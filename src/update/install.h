// Replacing the running program with a verified download, on the program's own file: the download
// waits beside it as "<program>.new", the previous version is kept as "<program>.old" until the next
// start, and the new file takes the program's name in one atomic rename.
#pragma once

#include <filesystem>
#include <string>

namespace quillmere::update {

struct InstallTarget {
  bool ok = false;
  std::string problem;
  std::filesystem::path program_path;
  std::filesystem::path program_folder;
  std::filesystem::path new_path;
};

// The running program's file: the AppImage when running from one (the mounted image is read-only),
// else the executable itself; checked for a writable folder.
InstallTarget examine_install_location();
// The same checks for a given program file (tests install into a copy, never the test itself).
InstallTarget examine_install_location(const std::filesystem::path& program_path);

inline constexpr const char* not_a_linux_program = "The download isn't a Linux program.";

// Whether the file begins with the ELF magic (0x7F "ELF").
bool is_linux_program(const std::filesystem::path& path);

// Moves the verified `new_path` over the program, keeping the previous version as ".old" (a hard
// link, or a copy where links fail) and giving the new file the program's permission bits. On
// failure the program file is untouched, no ".old" is left behind, and `error` says why.
bool install_files(const InstallTarget& target, std::string& error);

// Removes what earlier updates left beside the program and in the temporary folder.
void cleanup_leftovers(const InstallTarget& target);

// Starts the program file in the background, with no arguments.
bool start_program(const std::filesystem::path& program_path);

}  // namespace quillmere::update
