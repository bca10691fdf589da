// The picture and sound files the program writes for the user: 24-bit BMP frames and 16-bit
// stereo WAV recordings at the machine's sample rate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace quillmere {

// BGR555 pixels (bit 15 ignored), rows top to bottom; true when the whole file was written.
bool write_bmp(const std::filesystem::path& path, std::span<const std::uint16_t> pixels, int width, int height);

// Signed 16-bit stereo samples, left first, at 32768 Hz; true when the whole file was written.
bool write_wav(const std::filesystem::path& path, std::span<const std::int16_t> samples);

}  // namespace quillmere
