// The freedesktop base folders this program puts files in, read from the environment at each call.
#pragma once

#include <filesystem>

namespace quillmere::xdg {

// $XDG_DATA_HOME when set to an absolute path, else ~/.local/share; empty without a home folder.
std::filesystem::path data_home();
// $XDG_CONFIG_HOME likewise, else ~/.config.
std::filesystem::path config_home();
// The desktop folder named by XDG_DESKTOP_DIR in user-dirs.dirs, else ~/Desktop.
std::filesystem::path desktop_dir();
// The pictures folder named by XDG_PICTURES_DIR in user-dirs.dirs (what `xdg-user-dir PICTURES`
// reads), else ~/Pictures.
std::filesystem::path pictures_dir();

}  // namespace quillmere::xdg
