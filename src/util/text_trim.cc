#include "util/text_trim.h"

#include <cstdint>
#include <utility>

namespace pdv {
namespace {

// The White_Space code points of Unicode.
bool is_unicode_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// The code point starting at "p" and its length; an invalid byte counts as
// one non-space character.
std::pair<uint32_t, size_t> decode_at(std::string_view s, size_t p) {
  unsigned char c = static_cast<unsigned char>(s[p]);
  size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (c >= 0x80 && c < 0xC0) return {0xFFFD, 1};
  if (p + n > s.size()) return {0xFFFD, 1};
  uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[p + i]) & 0x3F);
  return {cp, n};
}

// Where the last code point before "end" starts.
size_t start_before(std::string_view s, size_t end) {
  size_t p = end - 1;
  while (p > 0 && end - p < 4 && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) --p;
  return p;
}

}  // namespace

std::string trim_unicode_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    auto [cp, n] = decode_at(text, begin);
    if (!is_unicode_space(cp)) break;
    begin += n;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t p = start_before(text, end);
    auto [cp, n] = decode_at(text, p);
    if (p + n != end || !is_unicode_space(cp)) break;
    end = p;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace pdv
