// Steps over plain JSON text eight bytes at a time. Inline, as they run in
// the inner loop of every string a save reads.
#ifndef PDV_JSON_WORD_SCAN_H_
#define PDV_JSON_WORD_SCAN_H_

#include <cstdint>
#include <cstring>

namespace pdv {

// A word with each of its eight bytes set to "b".
constexpr uint64_t bytes_of(unsigned char b) { return 0x0101010101010101ULL * b; }

// Whether any byte of "w" ends a plain run of string text: a quote, a
// backslash, a control character or a byte of a multi-byte sequence.
inline bool word_has_special(uint64_t w) {
  constexpr uint64_t kHigh = bytes_of(0x80);
  auto has_zero = [](uint64_t v) { return (v - bytes_of(0x01)) & ~v & kHigh; };
  uint64_t control = (w - bytes_of(0x20)) & ~w & kHigh;
  return (control | has_zero(w ^ bytes_of('"')) | has_zero(w ^ bytes_of('\\')) | (w & kHigh)) != 0;
}

inline bool word_has_quote_or_backslash(uint64_t w) {
  constexpr uint64_t kHigh = bytes_of(0x80);
  auto has_zero = [](uint64_t v) { return (v - bytes_of(0x01)) & ~v & kHigh; };
  return (has_zero(w ^ bytes_of('"')) | has_zero(w ^ bytes_of('\\'))) != 0;
}

// Steps from "p" over whole words of eight bytes in which "stops" finds
// nothing; returns where the first word it stops at begins.
inline size_t skip_words(const char* data, size_t p, size_t size, bool (*stops)(uint64_t)) {
  while (p + 8 <= size) {
    uint64_t w;
    std::memcpy(&w, data + p, 8);
    if (stops(w)) break;
    p += 8;
  }
  return p;
}

}  // namespace pdv

#endif  // PDV_JSON_WORD_SCAN_H_
