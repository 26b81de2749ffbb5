/*
 * Converts UTF-8 JSON to one-byte text by copying ASCII runs whole and decoding each character
 * between them. The output collects in one reused buffer that is handed to the sink whenever it
 * fills. A malformed character or a false from the sink ends the work.
 */
#include "json/latin1_json.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "util/utf8.h"

namespace pdv {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Index of the first byte from "i" on with its high bit set, or "end".
size_t next_non_ascii(std::string_view s, size_t end, size_t i) {
  while (i + 8 <= end) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    // The byte loop below then finds the exact position within this word.
    if (word & kHighBits) break;
    i += 8;
  }
  while (i < end && static_cast<uint8_t>(s[i]) < 0x80) ++i;
  return i;
}

// Needs a validated sequence of two to four bytes, since nothing is checked here.
uint32_t code_point(std::string_view seq) {
  auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(seq[k])); };
  switch (seq.size()) {
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

void append_escape(std::string& out, uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  char e[6] = {'\\', 'u', kHex[unit >> 12 & 0xF], kHex[unit >> 8 & 0xF], kHex[unit >> 4 & 0xF],
               kHex[unit & 0xF]};
  out.append(e, 6);
}

}  // namespace

bool latin1_json_text(std::string_view json, const TextSink& out) {
  // Written through one small buffer, so that a whole document never
  // needs a second copy of itself in fresh memory.
  constexpr size_t kPiece = 256 * 1024;
  std::string piece;
  // A run can fill the piece up to kPiece before one more character is added; the longest, an
  // escaped pair, takes 12 bytes.
  piece.reserve(kPiece + 12);
  auto flush = [&] {
    bool ok = piece.empty() || out(piece);
    piece.clear();
    return ok;
  };
  size_t i = 0;
  while (i < json.size()) {
    if (piece.size() >= kPiece && !flush()) return false;
    size_t room = kPiece - piece.size();
    size_t run_end = next_non_ascii(json, std::min(json.size(), i + room), i);
    piece.append(json.data() + i, run_end - i);
    i = run_end;
    // The run stopped at the end or for lack of room, so the loop goes back to flush.
    if (i == json.size() || static_cast<uint8_t>(json[i]) < 0x80) continue;
    size_t n = utf8_char_length(json, i);
    std::string_view seq = json.substr(i, n);
    if (n == 1 || !valid_utf8(seq)) return false;
    uint32_t cp = code_point(seq);
    if (cp >= 0xA0 && cp <= 0xFF) {
      piece.push_back(static_cast<char>(cp));
    } else if (cp <= 0xFFFF) {
      append_escape(piece, cp);
    } else {
      cp -= 0x10000;
      append_escape(piece, 0xD800 | cp >> 10);
      append_escape(piece, 0xDC00 | (cp & 0x3FF));
    }
    i += n;
  }
  // Empty input succeeds without calling the sink.
  return flush();
}

}  // namespace pdv
