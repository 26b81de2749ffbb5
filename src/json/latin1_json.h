// A JSON text in one byte per character, for a reader whose decoder of
// one-byte texts is much faster than its UTF-8 one (the web view's).
#ifndef PDV_JSON_LATIN1_JSON_H_
#define PDV_JSON_LATIN1_JSON_H_

#include <functional>
#include <string_view>

namespace pdv {

// Receives the converted text a piece at a time, in order; false stops.
using TextSink = std::function<bool(std::string_view)>;

// Passes to "out" the JSON text "json" (UTF-8) with every character from
// U+00A0 to U+00FF as its one Latin-1 byte and every other non-ASCII
// character as a \u escape (two for one above U+FFFF); ASCII stays as it
// is. Decoded as windows-1252, which differs from Latin-1 only in U+0080
// to U+009F (hence escaped), it reads as the same JSON value. False when
// "json" is not well-formed UTF-8 or "out" stopped; what was passed by
// then is only a beginning.
bool latin1_json_text(std::string_view json, const TextSink& out);

}  // namespace pdv

#endif  // PDV_JSON_LATIN1_JSON_H_
