#include "json/lone_surrogates.h"

namespace pdv {
namespace {

uint8_t byte_at(std::string_view s, size_t p) {
  return p < s.size() ? static_cast<uint8_t>(s[p]) : 0;
}

// The code unit of the raw surrogate at "p" (which must be one).
uint32_t raw_unit(std::string_view s, size_t p) {
  return 0xD000u | ((byte_at(s, p + 1) & 0x3Fu) << 6) | (byte_at(s, p + 2) & 0x3Fu);
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  }
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

// The code unit of the escape "\uXXXX" at "p"; none when there is none.
std::optional<uint32_t> escaped_unit(std::string_view s, size_t p) {
  if (p + 6 > s.size() || s[p] != '\\' || s[p + 1] != 'u') return std::nullopt;
  uint32_t v = 0;
  for (size_t i = p + 2; i < p + 6; ++i) {
    char h = s[i];
    v <<= 4;
    if (h >= '0' && h <= '9') v |= static_cast<uint32_t>(h - '0');
    else if (h >= 'a' && h <= 'f') v |= static_cast<uint32_t>(h - 'a' + 10);
    else if (h >= 'A' && h <= 'F') v |= static_cast<uint32_t>(h - 'A' + 10);
    else return std::nullopt;
  }
  return v;
}

bool is_high(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Bytes of the escape at "p" inside a string that need no mending: a whole
// escaped pair, or any other escape; 0 for a lone escaped surrogate.
size_t sound_escape_length(std::string_view s, size_t p) {
  std::optional<uint32_t> unit = escaped_unit(s, p);
  if (!unit) return 2;
  if (is_low(*unit)) return 0;
  if (!is_high(*unit)) return 6;
  std::optional<uint32_t> next = escaped_unit(s, p + 6);
  return next && is_low(*next) ? 12 : 0;
}

}  // namespace

bool raw_surrogate_at(std::string_view text, size_t p) {
  uint8_t b1 = byte_at(text, p + 1), b2 = byte_at(text, p + 2);
  return p + 2 < text.size() && byte_at(text, p) == 0xED && b1 >= 0xA0 && b1 <= 0xBF && b2 >= 0x80 &&
         b2 <= 0xBF;
}

size_t append_mended_surrogate(std::string_view text, size_t p, std::string& out) {
  uint32_t unit = raw_unit(text, p);
  if (is_high(unit) && raw_surrogate_at(text, p + 3) && is_low(raw_unit(text, p + 3))) {
    uint32_t low = raw_unit(text, p + 3);
    append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    return 6;
  }
  append_utf8(out, kReplacementChar);
  return 3;
}

std::optional<std::string> mend_lone_surrogates(std::string_view json) {
  std::optional<std::string> out;
  size_t copied = 0;  // bytes of "json" already in "out" or left as they are
  auto mend = [&](size_t at, size_t length, auto&& write) {
    if (!out) out.emplace().reserve(json.size());
    out->append(json, copied, at - copied);
    write(*out);
    copied = at + length;
  };
  bool in_string = false;
  for (size_t p = 0; p < json.size();) {
    char c = json[p];
    if (!in_string) {
      in_string = c == '"';
      ++p;
    } else if (c == '"') {
      in_string = false;
      ++p;
    } else if (c == '\\') {
      size_t n = sound_escape_length(json, p);
      if (n == 0) {
        mend(p, 6, [](std::string& o) { o += "\\ufffd"; });
        n = 6;
      }
      p += n;
    } else if (raw_surrogate_at(json, p)) {
      size_t n = 0;
      mend(p, 0, [&](std::string& o) { n = append_mended_surrogate(json, p, o); });
      copied += n;
      p += n;
    } else {
      ++p;
    }
  }
  if (out) out->append(json, copied, std::string_view::npos);
  return out;
}

}  // namespace pdv
