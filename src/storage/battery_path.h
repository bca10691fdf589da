// Where a ROM's battery file lives in the data folder, and the one-time copy of a save that an older
// setup kept beside the ROM.
#pragma once

#include <filesystem>
#include <string_view>

namespace quillmere {

struct RomVerdict;

// data_dir/"saves"/<sha1>.sav. Creates "saves" when missing; when no file is there yet but one
// lies beside the ROM with the extension ".sav", copies it over (the old file stays, and an
// existing save is never overwritten).
std::filesystem::path battery_save_path(const std::filesystem::path& data_dir, const std::filesystem::path& rom_path,
                                        std::string_view sha1);
std::filesystem::path battery_save_path(const std::filesystem::path& data_dir, const RomVerdict& verdict);

}  // namespace quillmere
