/*
 * Turns JSON text into a tree of JsonValue by recursive descent and answers lookups on the
 * finished tree. parse_json starts value() at depth 0; value() chooses by the first character, and
 * array() and object() call it again for what they contain. All of them move one shared cursor
 * forward. The first error makes each level return false, so the caller gets nullopt and never a
 * half-filled tree.
 */
#include "update/json.h"

#include <cstdlib>
#include <cstring>

namespace quillmere::update {

namespace {

// Keeps only a view, so the text must outlive the reader. After a failure the cursor may stand in
// the middle of a token and the output may be partly filled; neither is fit for further use.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool value(JsonValue& out, int depth) {
    skip_space();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{' || c == '[') {
      // Bounds the recursion, and so the stack, on deeply nested input. With a limit of 2, "[[1]]"
      // parses, since its brackets are met at depths 0 and 1, while a third bracket meets depth 2
      // and fails.
      if (depth >= json_max_depth) return false;
      return c == '{' ? object(out, depth + 1) : array(out, depth + 1);
    }
    if (c == '"') {
      out.kind = JsonValue::Kind::string;
      return string(out.text);
    }
    if (literal("true")) {
      out.kind = JsonValue::Kind::boolean;
      out.boolean = true;
      return true;
    }
    if (literal("false")) {
      out.kind = JsonValue::Kind::boolean;
      return true;
    }
    // Leaves `out` as it was created, so callers must pass a fresh value.
    if (literal("null")) return true;
    return number(out);
  }

  bool at_end() {
    skip_space();
    return at_ == s_.size();
  }

 private:
  void skip_space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }

  // The cursor moves only on a match, so the next word can be tried from the same place. In
  // "truex" the word matches, and the caller then fails on the "x".
  bool literal(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // Read like strtod: the longest prefix that forms a number.
  bool number(JsonValue& out) {
    const std::size_t start = at_;
    std::size_t end = at_;
    while (end < s_.size() && std::strchr("+-0123456789.eExXabcdfABCDFinftyINFTYpP", s_[end])) ++end;
    // strtod needs a terminated string, which a view doesn't promise.
    std::string piece(s_.substr(start, end - start));
    if (piece.empty()) return false;
    char* stop = nullptr;
    out.number = std::strtod(piece.c_str(), &stop);
    if (stop == piece.c_str()) return false;
    out.kind = JsonValue::Kind::number;
    // Advances only past what strtod used: for "12e," the piece is "12e", but the cursor stops on
    // the "e", which the caller then refuses.
    at_ = start + static_cast<std::size_t>(stop - piece.c_str());
    return true;
  }

  bool hex4(unsigned& out) {
    if (at_ + 4 > s_.size()) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[at_++];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  // Callers pass no surrogates and nothing above 0x10FFFF, so four bytes are enough. For example,
  // 0xE9 becomes 0xC3 0xA9.
  static void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Expects the cursor on the opening quote and appends to `out`. Bytes outside escapes are copied
  // unchanged, so UTF-8 text passes through.
  bool string(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '/': out += '/'; break;
        case '\\': out += '\\'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate pairs only with a directly following \u low surrogate.
            unsigned low = 0;
            const std::size_t mark = at_;
            if (s_.substr(at_, 2) == "\\u") {
              at_ += 2;
              if (!hex4(low)) return false;
              if (low >= 0xDC00 && low <= 0xDFFF) {
                // For D83D and DE00: 0x10000 + 0xF400 + 0x200 = 0x1F600.
                put_utf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                break;
              }
              at_ = mark;
            }
            cp = 0xFFFD;
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
          }
          put_utf8(out, cp);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  bool array(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::array;
    ++at_;
    skip_space();
    if (at_ < s_.size() && s_[at_] == ']') {
      ++at_;
      return true;
    }
    while (true) {
      // Parsed in place; the nested call adds only to the new item's own list, so the reference
      // stays valid.
      out.items.emplace_back();
      if (!value(out.items.back(), depth)) return false;
      skip_space();
      if (at_ >= s_.size()) return false;
      const char c = s_[at_++];
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  bool object(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::object;
    ++at_;
    skip_space();
    if (at_ < s_.size() && s_[at_] == '}') {
      ++at_;
      return true;
    }
    while (true) {
      skip_space();
      // Requiring a quote here also refuses a comma before the closing brace.
      if (at_ >= s_.size() || s_[at_] != '"') return false;
      std::string key;
      if (!string(key)) return false;
      skip_space();
      if (at_ >= s_.size() || s_[at_] != ':') return false;
      ++at_;
      JsonValue member;
      if (!value(member, depth)) return false;
      // Duplicate keys are all kept, in text order.
      out.members.push_back({std::move(key), std::move(member)});
      skip_space();
      if (at_ >= s_.size()) return false;
      const char c = s_[at_++];
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

}  // namespace

// The first of several equal keys wins. The pointer leads into this value's own members, so it
// must not be used after they change or are destroyed.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind != Kind::object) return nullptr;
  for (const auto& [name, value] : members)
    if (name == key) return &value;
  return nullptr;
}

// A missing key and a member of another kind both give an empty string.
std::string JsonValue::string_member(std::string_view key) const {
  const JsonValue* v = find(key);
  return v && v->kind == Kind::string ? v->text : std::string();
}

bool JsonValue::bool_member(std::string_view key) const {
  const JsonValue* v = find(key);
  return v && v->kind == Kind::boolean && v->boolean;
}

std::optional<JsonValue> parse_json(std::string_view text) {
  Reader reader(text);
  JsonValue top;
  // Anything but whitespace after the top value fails the parse, as in "{} x".
  if (!reader.value(top, 0) || !reader.at_end()) return std::nullopt;
  return top;
}

}  // namespace quillmere::update
