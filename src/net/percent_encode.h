// Percent-encoding of text for URL query values.
#ifndef PDV_NET_PERCENT_ENCODE_H_
#define PDV_NET_PERCENT_ENCODE_H_

#include <string>
#include <string_view>

namespace pdv {

// Keeps A-Z, a-z, 0-9 and "-._~"; every other byte of the UTF-8 text
// becomes "%" and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view text);

}  // namespace pdv

#endif  // PDV_NET_PERCENT_ENCODE_H_
