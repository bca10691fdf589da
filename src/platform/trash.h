// Moving files to the system's wastebasket instead of deleting them, and folder links for the file
// manager. On Linux the wastebasket is the freedesktop Trash in the user's data folder.
#pragma once

#include <filesystem>
#include <string>

namespace quillmere {

// Moves a file or folder to the Trash. False when it does not exist or could not be moved (then it
// stays where it was). On success `moved_from`, when given, receives its absolute path.
bool move_to_trash(const std::filesystem::path& path, std::filesystem::path* moved_from = nullptr);

// "file://" + the path with "\" turned into "/" (and one more "/" when it does not start with one).
std::string folder_url(const std::filesystem::path& path);

}  // namespace quillmere
