// Strict UTF-8 validation of byte texts read from files and folder listings.
#ifndef PDV_UTIL_UTF8_H_
#define PDV_UTIL_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace pdv {

// True when "text" is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no cut-off sequence.
bool valid_utf8(std::string_view text);

// Bytes of the character starting at byte "i" of "text"; a malformed or
// cut-off sequence counts as one character of one byte.
size_t utf8_char_length(std::string_view text, size_t i);

// The first "chars" characters of "text", counted as utf8_char_length does.
std::string utf8_prefix(std::string_view text, size_t chars);

}  // namespace pdv

#endif  // PDV_UTIL_UTF8_H_
