// The licence texts the program ships: its own, the third-party notices and the fonts' licence.
#pragma once

namespace quillmere::licenses {

extern const char* const program;
extern const char* const third_party;
extern const char* const fonts;

}  // namespace quillmere::licenses
