#include "util/utf8.h"

#include <cstdint>

namespace pdv {
namespace {

// Length of the sequence that starts at "i" (0 when it is malformed), by
// the table of well-formed byte sequences of the Unicode standard.
size_t sequence_length(std::string_view s, size_t i) {
  auto at = [&](size_t k) -> uint8_t {
    return i + k < s.size() ? static_cast<uint8_t>(s[i + k]) : 0;
  };
  auto cont = [&](size_t k, uint8_t lo = 0x80, uint8_t hi = 0xBF) {
    uint8_t b = at(k);
    return i + k < s.size() && b >= lo && b <= hi;
  };
  uint8_t c = at(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c >= 0xE1 && c <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

}  // namespace

bool valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // Runs of ASCII are the common case in JSON; skip them a byte at a time
    // without the table.
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t n = sequence_length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

size_t utf8_char_length(std::string_view text, size_t i) {
  size_t n = sequence_length(text, i);
  return n == 0 ? 1 : n;
}

std::string utf8_prefix(std::string_view text, size_t chars) {
  size_t end = 0;
  for (size_t k = 0; k < chars && end < text.size(); ++k) end += utf8_char_length(text, end);
  return std::string(text.substr(0, end));
}

}  // namespace pdv
