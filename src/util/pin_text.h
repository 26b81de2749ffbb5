// The PIN rule: what a PIN may be once the blanks around it are gone.
#ifndef PDV_UTIL_PIN_TEXT_H_
#define PDV_UTIL_PIN_TEXT_H_

#include <string>
#include <string_view>

#include "util/result.h"

namespace pdv {

// 6 to 12 ASCII digits, else "O PIN deve ter de 6 a 12 dígitos (só
// números).". REQUIRES: "pin" is already trimmed.
Status validate_pin(std::string_view pin);

// "pin" without the white space at both ends (Unicode white space too),
// when that passes validate_pin; else validate_pin's failure. For a PIN
// that arrives inside a record rather than typed into a form.
Result<std::string> trimmed_pin(std::string_view pin);

}  // namespace pdv

#endif  // PDV_UTIL_PIN_TEXT_H_
