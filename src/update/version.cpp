/*
 * Reads release text into a Version, prints one back and orders two of them. Parsing reports
 * failure through `valid` instead of throwing. Neither version_text nor compare_versions looks at
 * that flag, so a caller has to test it before relying on the numbers or the order.
 */
#include "update/version.h"

namespace quillmere::update {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

Version parse_version(std::string_view text) {
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  std::size_t at = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  if (at < text.size() && (text[at] == 'v' || text[at] == 'V')) ++at;

  Version v;
  long* parts[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      // A dot counts only with a digit behind it: "1.8" leaves the loop here with patch still 0.
      if (at + 1 >= text.size() || text[at] != '.' || text[at + 1] < '0' || text[at + 1] > '9') break;
      ++at;
    }
    const std::size_t first = at;
    long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + (text[at] - '0');
      // Tested after each digit, so the next multiplication starts from at most 1000000 and fits
      // even a 32-bit long.
      if (value > version_number_limit) return {};
      ++at;
    }
    if (at == first) return {};  // no digit at all
    *parts[i] = value;
  }
  if (at < text.size() && text[at] == '-') {
    std::string_view rest = text.substr(at + 1);
    // Without a '+', find returns npos and substr keeps the whole rest.
    v.pre_release = std::string(rest.substr(0, rest.find('+')));
  }
  v.valid = true;
  return v;
}

std::string version_text(const Version& v) {
  std::string out = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre_release.empty()) out += "-" + v.pre_release;
  return out;
}

int compare_versions(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  if (a.pre_release == b.pre_release) return 0;
  if (a.pre_release.empty()) return 1;
  if (b.pre_release.empty()) return -1;
  return a.pre_release.compare(b.pre_release) < 0 ? -1 : 1;
}

}  // namespace quillmere::update
