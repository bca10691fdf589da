// Runs the built executable as users and the external launcher do, and builds ROM fixtures.
#pragma once

#include "rom/rom_header.h"
#include "support/temp_folder.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quillmere::test {

// A test's arguments become one shell command line, run with std::system, and the redirected
// output files are read back into a ProcessResult. The work folder must already exist, because the
// command changes into it and both output files are created there. The other functions make a
// cartridge image in memory and write bytes to disk.
struct ProcessResult {
  int status = -1;
  std::string out, err;
};

inline std::string quoted(const std::string& text) {
  std::string q(1, '\'');
  for (char c : text) {
    // The shell has no escape inside single quotes, so the quote is closed, an escaped one added
    // and the quote reopened: it's becomes 'it'\''s'.
    if (c == '\'') q.append("'\\''");
    else q.push_back(c);
  }
  q.push_back('\'');
  return q;
}

inline ProcessResult run_quillmere(const std::vector<std::string>& args, const std::filesystem::path& work) {
  // Keep the per-user folder inside the test's own folder.
  std::string command = "cd " + quoted(work.string());
  command.append(" && XDG_DATA_HOME=").append(quoted((work / "xdg").string()));
  command.append(" ").append(quoted(QUILLMERE_EXECUTABLE));
  for (const auto& a : args) command.append(" ").append(quoted(a));
  command.append(" >").append(quoted((work / "out.txt").string()));
  command.append(" 2>").append(quoted((work / "err.txt").string()));
  const int raw = std::system(command.c_str());
  ProcessResult run;
  // An end by signal has no exit code and is reported as -1.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_text(work / "out.txt");
  run.err = read_text(work / "err.txt");
  return run;
}

// A 16 MiB image with the supported cartridge header; the body is arbitrary.
inline std::vector<std::uint8_t> supported_image(const char* game_code = "K7QE") {
  std::vector<std::uint8_t> rom(supported_rom_size, 0xFF);
  for (std::size_t i = 0; i < 0x10000; ++i) rom[i] = std::uint8_t(i * 31 + 7);
  std::copy(expected_header.begin(), expected_header.end(), rom.begin() + rom_header_offset);
  std::memcpy(&rom[0xAC], game_code, 4);
  // Computed last, so that it matches the header with the caller's game code in it.
  rom[0xBD] = header_complement(std::span<const std::uint8_t>(rom).subspan(rom_header_offset, rom_header_size));
  return rom;
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace quillmere::test
