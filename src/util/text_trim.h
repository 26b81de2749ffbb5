// Trimming of typed texts: Unicode white space at both ends.
#ifndef PDV_UTIL_TEXT_TRIM_H_
#define PDV_UTIL_TEXT_TRIM_H_

#include <string>
#include <string_view>

namespace pdv {

// "text" without white space at both ends, Unicode white space included
// (U+00A0, U+2003, U+3000, ...). An invalid byte counts as a character
// that is not white space.
std::string trim_unicode_space(std::string_view text);

}  // namespace pdv

#endif  // PDV_UTIL_TEXT_TRIM_H_
