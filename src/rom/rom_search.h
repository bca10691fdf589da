// Where to look for the user's ROM when no path was given.
#pragma once

#include <filesystem>
#include <string>

namespace quillmere {

struct RomSearchResult {
  std::filesystem::path path;  // the first ROM found; empty when none
  std::string error;           // non-empty when listing a folder failed part way; path is then empty
};

// Looks in `base` (the program's folder; empty means "."), the working folder, its "rom"
// folder, base/../rom and base/.., in that order, skipping those that are not folders or
// cannot be opened. Each folder is listed once, not recursively, in listing order; the first
// entry that is not a folder and whose extension is exactly ".gba" or ".GBA" wins. An error
// while walking a listing stops the search: it is returned as a value (error names
// "directory_iterator::operator++"), never thrown.
RomSearchResult find_rom(const std::filesystem::path& base);

}  // namespace quillmere
