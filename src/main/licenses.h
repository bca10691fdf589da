// The licence texts the program ships: its own, the third-party notices and the fonts' licence.
// They are the files in LICENSE and assets/licenses, embedded at build time.
#pragma once

#include <cstdio>
#include <string_view>

namespace quillmere::licenses {

extern const char* const program;
extern const char* const third_party;
extern const char* const fonts;

// A text as shown and printed: the file's content without its final line break.
std::string_view text(const char* embedded);

}  // namespace quillmere::licenses

namespace quillmere {

// Writes the three texts in the order program, notices, fonts, each followed by two line feeds.
void print_licenses(std::FILE* out);

}  // namespace quillmere
