// Mends the halves of UTF-16 surrogate pairs that a page's text can carry
// alone, so that one cut character never makes a whole JSON text unreadable.
#ifndef PDV_JSON_LONE_SURROGATES_H_
#define PDV_JSON_LONE_SURROGATES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdv {

// U+FFFD, what a lone surrogate becomes.
inline constexpr uint32_t kReplacementChar = 0xFFFD;

// Whether a surrogate in its three-byte form (as a lenient conversion from
// UTF-16 writes one: 0xED, 0xA0 to 0xBF, a continuation byte) starts at
// byte "p" of "text".
bool raw_surrogate_at(std::string_view text, size_t p);

// REQUIRES: raw_surrogate_at(text, p).
// Appends to "out" the character that the raw surrogate at "p" stands for:
// with a raw low surrogate right after a high one, the character of the
// pair; else U+FFFD. Returns how many bytes it took (3 or 6).
size_t append_mended_surrogate(std::string_view text, size_t p, std::string& out);

// "json" with every lone surrogate inside its strings, escaped ("\ud83d"
// without its low half) or raw, as U+FFFD, and every raw pair as its
// character; none when there is nothing to mend. Nothing else is checked or
// changed.
std::optional<std::string> mend_lone_surrogates(std::string_view json);

}  // namespace pdv

#endif  // PDV_JSON_LONE_SURROGATES_H_
