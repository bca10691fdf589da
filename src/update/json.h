// A small JSON reader for the release description: values, strings with every escape written out
// as UTF-8, members kept in order (a lookup takes the first), nesting limited to 64 levels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::update {

struct JsonMember;

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;     // array elements
  std::vector<JsonMember> members;  // object members, in order

  // The first member named `key`, or null when this is not an object or has none.
  const JsonValue* find(std::string_view key) const;
  // The member's text when it is a string, else empty.
  std::string string_member(std::string_view key) const;
  // True only when the member is present and true.
  bool bool_member(std::string_view key) const;
};

// A named member of an object. Its own type rather than a std::pair, which would need JsonValue
// complete inside JsonValue itself (clang with libstdc++ refuses that).
struct JsonMember {
  std::string name;
  JsonValue value;
};

inline constexpr int json_max_depth = 64;

// The whole text as one value; nothing but white space may follow it.
std::optional<JsonValue> parse_json(std::string_view text);

}  // namespace quillmere::update
