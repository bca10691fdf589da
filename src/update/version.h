// Release versions: "v1.8" reads as 1.8.0, "1.7.1-beta.2+build5" as 1.7.1 with pre-release beta.2.
#pragma once

#include <string>
#include <string_view>

namespace quillmere::update {

struct Version {
  long major = 0;
  long minor = 0;
  long patch = 0;
  std::string pre_release;
  bool valid = false;
};

inline constexpr long version_number_limit = 1000000;

Version parse_version(std::string_view text);
std::string version_text(const Version& v);
// Negative, zero or positive as a is older than, the same as or newer than b. A version without
// pre-release text is newer than the same numbers with one.
int compare_versions(const Version& a, const Version& b);

}  // namespace quillmere::update
