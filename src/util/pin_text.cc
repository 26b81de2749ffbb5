/*
 * Checks a PIN against one rule, either as given or after trimming Unicode white space.
 */
#include "util/pin_text.h"

#include <algorithm>

#include "util/text_trim.h"

namespace pdv {

Status validate_pin(std::string_view pin) {
  bool digits = std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The length test also refuses an empty PIN, for which all_of returns true.
  if (pin.size() < 6 || pin.size() > 12 || !digits) {
    return Error::Invalid("O PIN deve ter de 6 a 12 dígitos (só números).");
  }
  return Status::Ok();
}

Result<std::string> trimmed_pin(std::string_view pin) {
  std::string trimmed = trim_unicode_space(pin);
  Status valid = validate_pin(trimmed);
  if (!valid.ok()) return valid.error();
  return trimmed;
}

}  // namespace pdv
