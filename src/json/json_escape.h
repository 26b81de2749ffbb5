// JSON string text written as the JSON writer writes it.
#ifndef PDV_JSON_JSON_ESCAPE_H_
#define PDV_JSON_JSON_ESCAPE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace pdv {

// Appends "raw" (valid UTF-8) in quotes as the JSON writer escapes it:
// quote, backslash and the control characters; everything else as it is.
void append_escaped(std::string& out, std::string_view raw);

// Appends the code point "cp" as UTF-8.
void append_utf8(std::string& out, uint32_t cp);

}  // namespace pdv

#endif  // PDV_JSON_JSON_ESCAPE_H_
