#include "storage/data_folder.h"

#include "platform/platform.h"

#include <cstdio>
#include <system_error>

namespace quillmere {

FolderSources system_folder_sources() {
  return {
      [] { return platform::executable_dir(); },
      [] { return platform::user_data_dir("Quillmere", "Quillmere"); },
  };
}

DataFolder choose_data_folder(const std::filesystem::path& pref_dir, const FolderSources& sources) {
  namespace fs = std::filesystem;
  if (!pref_dir.empty()) return {pref_dir, false, {}};

  const fs::path program_dir = sources.executable_dir ? sources.executable_dir() : fs::path();
  std::error_code error;
  if (!program_dir.empty() && fs::is_regular_file(program_dir / "portable.txt", error)) {
    const fs::path candidate = program_dir / "userdata";
    fs::create_directories(candidate, error);
    if (fs::is_directory(candidate, error)) return {candidate, true, program_dir};
    std::fprintf(stderr, "%s: portable.txt found, but %s can't be created; using the user folder\n", "quillmere",
                 candidate.string().c_str());
  }

  const fs::path user_dir = sources.user_dir ? sources.user_dir() : fs::path();
  if (!user_dir.empty()) {
    fs::create_directories(user_dir, error);
    if (fs::is_directory(user_dir, error)) return {user_dir, false, {}};
  }
  return {".", false, {}};
}

}  // namespace quillmere
