// Short Portuguese texts for the system's error codes (errno, SQLite result
// codes), each followed by its code so the error log keeps it.
#ifndef PDV_UTIL_ERROR_TEXT_H_
#define PDV_UTIL_ERROR_TEXT_H_

#include <string>
#include <string_view>

namespace pdv {

// The text for errno "err": "não é uma pasta (erro do sistema 20)". A code
// without a text of its own keeps the system's wording.
std::string os_error_text(int err);

// The text for SQLite result code "code" (primary or extended):
// "o disco está cheio (SQLite 13)". "original" is SQLite's own message;
// it is kept where it names what failed (a generic error, a constraint).
std::string sqlite_error_text(int code, std::string_view original);

}  // namespace pdv

#endif  // PDV_UTIL_ERROR_TEXT_H_
