/*
 * Reduces a Markdown release body to a flat list of typed lines with plain text.
 * parse_release_notes removes comments from the whole text, splits it at line feeds, passes each
 * line through clean_line and sorts the result by its first characters. has_release_notes runs the
 * same parse and looks for a line that isn't blank. Links, emphasis marks and pull request
 * addresses are rewritten one line at a time, so a link broken across two lines stays as written.
 */
#include "update/release_notes.h"

#include <cctype>

#include "build_config.h"

namespace quillmere::update {

namespace {

// "a<!--b-->c" becomes "ac". The search for the end starts after the four opening characters, so
// "<!-->" doesn't close itself.
std::string without_comments(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find("<!--", at);
    if (open == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, open - at));
    const std::size_t close = text.find("-->", open + 4);
    if (close == std::string_view::npos) break;  // an unclosed comment runs to the end
    at = close + 3;
  }
  return out;
}

// "[text](target)" becomes "text".
std::string without_links(const std::string& line) {
  std::string out;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t open = line.find('[', at);
    const std::size_t close = open == std::string::npos ? open : line.find(']', open + 1);
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '(') {
      if (open == std::string::npos || close == std::string::npos) {
        out.append(line, at);
        break;
      }
      // Not a link: copy up to and including the bracket and look again right after it, so "[a]
      // [b](c)" still becomes "[a] b".
      out.append(line, at, open + 1 - at);
      at = open + 1;
      continue;
    }
    const std::size_t end = line.find(')', close + 2);
    if (end == std::string::npos) {
      out.append(line, at);
      break;
    }
    out.append(line, at, open - at);
    out.append(line, open + 1, close - open - 1);
    at = end + 1;
  }
  return out;
}

// `what` must not be empty: an empty text is found at 0 every time and the loop would not end.
void erase_all(std::string& s, std::string_view what) {
  for (std::size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
}

// "https://<web host>/<owner>/<repository>/pull/123" becomes "#123".
std::string short_pull_links(const std::string& line) {
  const std::string prefix = std::string("https://") + build::github_web_host + "/" + build::github_owner + "/" +
                             build::github_repository + "/pull/";
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t found = line.find(prefix, at);
    if (found == std::string::npos) break;
    std::size_t digits_end = found + prefix.size();
    while (digits_end < line.size() && std::isdigit(static_cast<unsigned char>(line[digits_end]))) ++digits_end;
    // The number must end at a space, a ")" or the end of the line, so an address going on as
    // ".../pull/12/files" stays whole.
    const bool ends_well = digits_end == line.size() || line[digits_end] == ')' ||
                           std::isspace(static_cast<unsigned char>(line[digits_end]));
    if (digits_end == found + prefix.size() || !ends_well) {
      out.append(line, at, found + prefix.size() - at);
      at = found + prefix.size();
      continue;
    }
    out.append(line, at, found - at);
    out += '#';
    out.append(line, found + prefix.size(), digits_end - found - prefix.size());
    at = digits_end;
  }
  out.append(line, at);
  return out;
}

std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The order matters. Links go first, so an address used as link text loses its brackets; the marks
// go next, because "**" right after a pull request number would keep short_pull_links from
// shortening it.
std::string clean_line(std::string_view raw) {
  std::string line = without_links(without_comments(raw));
  for (std::string_view mark : {"**", "__", "`"}) erase_all(line, mark);
  return trimmed(short_pull_links(line));
}

}  // namespace

// The result has no two blank lines in a row, but it may begin or end with one: empty notes give a
// single blank line.
std::vector<NoteLine> parse_release_notes(std::string_view notes) {
  // Done before splitting, since a comment may span several lines.
  const std::string text = without_comments(notes);
  std::vector<NoteLine> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view raw = std::string_view(text).substr(at, end - at);
    const std::string line = clean_line(raw);
    at = end + 1;
    // A rule is recognised before "**" is stripped from it.
    const std::string bare = trimmed(std::string(raw));
    if (line.empty()) {
      // A dropped rule adds nothing to the list, so the blank lines on both sides of it also merge
      // into one.
      if (lines.empty() || lines.back().kind != NoteLine::blank) lines.push_back({NoteLine::blank, ""});
    } else if (line == "---" || line == "***" || bare == "***") {
      // a rule: dropped
    } else if (line[0] == '#') {
      // "## Fixes" gives "Fixes"; a line of nothing but "#" gives a heading with empty text.
      lines.push_back({NoteLine::heading, trimmed(line.substr(line.find_first_not_of('#') == std::string::npos
                                                                  ? line.size()
                                                                  : line.find_first_not_of('#')))});
    } else if (line.size() >= 2 && (line[0] == '*' || line[0] == '-' || line[0] == '+') && line[1] == ' ') {
      lines.push_back({NoteLine::bullet, line.substr(2)});
    } else {
      lines.push_back({NoteLine::paragraph, line});
    }
    if (end == text.size()) break;
  }
  return lines;
}

bool has_release_notes(std::string_view notes) {
  for (const NoteLine& line : parse_release_notes(notes))
    if (line.kind != NoteLine::blank) return true;
  return false;
}

}  // namespace quillmere::update
