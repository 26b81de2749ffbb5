// Unicode text by code points: decoding, encoding and the letter-or-digit
// class of any script.
#ifndef PDV_JSON_UNICODE_TEXT_H_
#define PDV_JSON_UNICODE_TEXT_H_

#include <string>
#include <string_view>

namespace pdv {

// The code points of UTF-8 "text"; each byte that is not valid UTF-8 is
// U+FFFD.
std::u32string utf8_to_code_points(std::string_view text);

std::string code_points_to_utf8(std::u32string_view text);

// A letter or a digit (number) of any script: the Unicode categories L and N.
bool is_letter_or_digit(char32_t cp);

}  // namespace pdv

#endif  // PDV_JSON_UNICODE_TEXT_H_
