// The JSON value type of the host, its canonical text and a guarded parser.
#ifndef PDV_JSON_JSON_H_
#define PDV_JSON_JSON_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace pdv {

// Objects keep their members in a std::map, so they come out in ascending
// byte order of their keys. Integers stay integers (signed or unsigned);
// only numbers with a fraction or an exponent, or beyond 64 bits, are floats.
using Json = nlohmann::json;

// Deepest nesting of arrays and objects that parse_json accepts. The
// recursive parser would exhaust the stack long before an untrusted text
// stopped nesting.
inline constexpr int kMaxJsonDepth = 128;

// Compact text, members in ascending byte order of their keys, non-ASCII
// characters as UTF-8. Invalid UTF-8 in a string is replaced, never thrown.
std::string canonical_text(const Json& value);

// The text member "key" of "object", or "fallback" when "object" is not an
// object or the member is missing or not a text.
std::string text_member(const Json& object, const char* key, const char* fallback = "");

// Parses "text". Refuses nesting deeper than "max_depth" before parsing,
// and any syntax error, with a Portuguese text. Half of a surrogate pair
// alone in a string, escaped or raw, reads as U+FFFD.
Result<Json> parse_json(std::string_view text, int max_depth = kMaxJsonDepth);

// The root object of "text" holding only its members named in "keys"
// (parsed as parse_json would; the last of duplicate keys wins), without
// building the rest: a whole document is read this way when a rule needs
// one list of it. A root that is not an object gives an empty object.
// REQUIRES: "text" is valid JSON (already read once by the caller).
Result<Json> parse_root_members(std::string_view text, std::initializer_list<std::string_view> keys);

}  // namespace pdv

#endif  // PDV_JSON_JSON_H_
