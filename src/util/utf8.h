// Strict UTF-8 validation of byte texts read from files and folder listings.
#ifndef PDV_UTIL_UTF8_H_
#define PDV_UTIL_UTF8_H_

#include <string_view>

namespace pdv {

// True when "text" is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no cut-off sequence.
bool valid_utf8(std::string_view text);

}  // namespace pdv

#endif  // PDV_UTIL_UTF8_H_
