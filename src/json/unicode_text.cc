/*
 * Converts between UTF-8 and code points through GLib, replacing bytes that cannot be decoded
 * instead of failing.
 */
#include "json/unicode_text.h"

#include <glib.h>

namespace pdv {

std::u32string utf8_to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // GLib gives -1 for a malformed sequence and -2 for an incomplete one. Stepping one byte keeps
    // what follows: 0xC3 then 'A' becomes U+FFFD, 'A'.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out.push_back(U'\uFFFD');
      ++p;
      continue;
    }
    out.push_back(static_cast<char32_t>(c));
    p = g_utf8_next_char(p);
  }
  return out;
}

std::string code_points_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    char buf[6];
    int n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

bool is_letter_or_digit(char32_t cp) { return g_unichar_isalnum(static_cast<gunichar>(cp)); }

}  // namespace pdv
