// Values: strings, numbers, objects in key order, arrays and literals.
#include "json/canonicalizer.h"

#include <charconv>
#include <cstring>

#include "json/json_escape.h"
#include "json/lone_surrogates.h"
#include "json/word_scan.h"

namespace pdv {

Canonicalizer::Canonicalizer(std::string_view in, int max_depth) : in_(in), max_depth_(max_depth) {
  // The byte order mark is stepped over, not cut off, so error positions still count its three
  // bytes.
  if (in_.size() >= 3 && std::memcmp(in_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
  // One member list per depth, sized once: object() holds a reference to its list while nested
  // values are read, and growing the outer vector then would leave that reference dangling. With
  // max_depth 2 there are 4 slots, and objects use those of depths 1 and 2.
  scratch_.resize(static_cast<size_t>(max_depth) + 2);
}

// The first byte picks the reader. "depth" is that of the container around the value, 0 at the
// root; it goes up by one on entering an object or array.
bool Canonicalizer::value(std::string& out, int depth,
                          std::vector<std::pair<size_t, size_t>>* elements) {
  skip_ws();
  if (pos_ >= in_.size()) return fail("fim inesperado do texto");
  char c = in_[pos_];
  if (c == '"') return string_value(out);
  if (c == '{') return object(out, depth + 1);
  if (c == '[') return array(out, depth + 1, elements);
  if (c == '-' || (c >= '0' && c <= '9')) return number(out);
  if (c == 't') return literal(out, "true");
  if (c == 'f') return literal(out, "false");
  if (c == 'n') return literal(out, "null");
  return fail("caractere inesperado");
}

bool Canonicalizer::too_deep(int depth) {
  if (depth <= max_depth_) return false;
  error_ = "aninhamento acima de " + std::to_string(max_depth_) + " níveis";
  return true;
}

// The cursor must already stand on the opening bracket, which is not checked here. On false it
// rests after the bracket and any white space, ready for the first member or element.
bool Canonicalizer::open_empty(char close) {
  ++pos_;
  skip_ws();
  if (peek() != close) return false;
  ++pos_;
  return true;
}

bool Canonicalizer::at_end() {
  skip_ws();
  return pos_ == in_.size() || fail("texto após o fim do valor");
}

size_t Canonicalizer::skip_ws_from(size_t p) const {
  while (p < in_.size() && (in_[p] == ' ' || in_[p] == '\t' || in_[p] == '\n' || in_[p] == '\r'))
    ++p;
  return p;
}

// Only the first failure is kept, so callers can pass false upwards without losing the cause.
// Positions count bytes from 1: pos_ 0 is reported as 1.
bool Canonicalizer::fail(const std::string& why) {
  if (error_.empty()) error_ = why + " na posição " + std::to_string(pos_ + 1);
  return false;
}

// What follows a comma is left to the caller's loop: in [1,] value() refuses the "]", and in
// {"a":1,} member_key() refuses the "}".
bool Canonicalizer::separator(char close, bool& more) {
  skip_ws();
  if (pos_ < in_.size()) {
    char c = in_[pos_];
    if (c == ',' || c == close) {
      more = c == ',';
      ++pos_;
      return true;
    }
  }
  return fail(std::string("esperava ',' ou '") + close + "'");
}

bool Canonicalizer::literal(std::string& out, std::string_view word) {
  if (in_.substr(pos_, word.size()) != word) return fail("literal inválido");
  out += word;
  pos_ += word.size();
  return true;
}

bool Canonicalizer::string_value(std::string& out) {
  size_t start = pos_;
  std::string& raw = decoded_;
  bool plain = false;
  if (!string(raw, plain)) return false;
  if (plain) {
    out.append(in_.data() + start, pos_ - start);
  } else {
    append_escaped(out, raw);
  }
  return true;
}

bool Canonicalizer::member_key(MemberKey& key) {
  skip_ws();
  if (peek() != '"') return fail("esperava o nome de um membro");
  size_t start = pos_ + 1;
  bool plain = false;
  if (!string(decoded_, plain)) return false;
  if (plain) {
    key = MemberKey{in_.data() + start, pos_ - 1 - start, true};
  } else {
    // A deque does not move its elements when it grows at the end, so key pointers taken earlier
    // stay valid. decoded_ cannot hold the key, as the next string with escapes overwrites it.
    const std::string& kept = escaped_keys_.emplace_back(decoded_);
    key = MemberKey{kept.data(), kept.size(), false};
  }
  skip_ws();
  if (peek() != ':') return fail("esperava ':'");
  ++pos_;
  return true;
}

bool Canonicalizer::object(std::string& out, int depth) {
  if (too_deep(depth)) return false;
  size_t open = out.size();
  if (open_empty('}')) {
    out += "{}";
    return true;
  }
  out += '{';
  std::vector<WrittenMember>& members = scratch_[static_cast<size_t>(depth)];
  members.clear();
  bool sorted = true;
  for (;;) {
    WrittenMember m;
    if (!member_key(m.key)) return false;
    if (!members.empty()) {
      out += ',';
      // Equal keys clear "sorted" too, since neither is less than the other, so duplicates reach
      // reorder(), which drops them.
      if (!key_less(members.back().key, m.key)) sorted = false;
    }
    m.begin = out.size();
    if (m.key.in_input) {
      // The key's own quoted text: it had no escapes, so it is canonical.
      size_t first = static_cast<size_t>(m.key.data - in_.data()) - 1;
      out.append(in_.data() + first, m.key.size + 2);
    } else {
      append_escaped(out, m.key.view());
    }
    out += ':';
    if (!value(out, depth, nullptr)) return false;
    m.end = out.size();
    members.push_back(m);
    bool more = false;
    if (!separator('}', more)) return false;
    if (!more) break;
  }
  if (!sorted) reorder(out, open, members);
  out += '}';
  return true;
}

// Works on the text between the brace and the end of "out", before the closing brace is added. For
// {"b":1,"a":2,"b":3 with "open" 0, the copy starts at offset 1, and "a":2, written at 7, is found
// at 6 in it. The sort gives a, b, b; the first b is skipped because its neighbour has the same
// key, leaving {"a":2,"b":3.
void Canonicalizer::reorder(std::string& out, size_t open, std::vector<WrittenMember>& members) {
  size_t base = open + 1;
  // One buffer serves all depths: nested objects have finished their own reordering before the
  // outer one starts.
  reorder_copy_.assign(out, base, std::string::npos);
  sort_members(members);
  out.resize(base);
  bool first = true;
  for (size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && key_equal(members[i + 1].key, members[i].key)) continue;
    if (!first) out += ',';
    first = false;
    out.append(reorder_copy_, members[i].begin - base, members[i].end - members[i].begin);
  }
}

bool Canonicalizer::array(std::string& out, int depth,
                          std::vector<std::pair<size_t, size_t>>* elements) {
  if (too_deep(depth)) return false;
  if (open_empty(']')) {
    out += "[]";
    return true;
  }
  out += '[';
  for (bool first = true;; first = false) {
    if (!first) out += ',';
    // Taken after the comma, so spans hold the elements alone: [10,2] written to an empty "out"
    // gives (1,3) and (4,5).
    size_t begin = out.size();
    if (elements != nullptr) start_element(skip_ws_from(pos_), elements->size());
    if (!value(out, depth, nullptr)) return false;
    if (elements != nullptr) {
      // Cleared only once the element was read whole. A failure inside it leaves the flag set for
      // name_record(), while a bad separator after it is not blamed on the record.
      reading_element_ = false;
      elements->emplace_back(begin, out.size());
    }
    bool more = false;
    if (!separator(']', more)) return false;
    if (!more) {
      out += ']';
      return true;
    }
  }
}

// Bytes past the end read as 0, which lies in no continuation range, so a sequence cut by the end
// of the input gives 0. ASCII gives 0 as well; string() handles it before calling.
size_t Canonicalizer::utf8_length(size_t p) const {
  auto at = [&](size_t i) -> unsigned {
    return i < in_.size() ? static_cast<unsigned char>(in_[i]) : 0u;
  };
  unsigned c = at(p);
  auto cont = [&](size_t i, unsigned lo, unsigned hi) { return at(i) >= lo && at(i) <= hi; };
  if (c >= 0xC2 && c <= 0xDF) return cont(p + 1, 0x80, 0xBF) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return cont(p + 1, lo, hi) && cont(p + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(p + 1, lo, hi) && cont(p + 2, 0x80, 0xBF) && cont(p + 3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

bool Canonicalizer::hex4(uint32_t& cp) {
  if (pos_ + 4 > in_.size()) return fail("escape \\u incompleto");
  cp = 0;
  for (int i = 0; i < 4; ++i) {
    char h = in_[pos_++];
    cp <<= 4;
    if (h >= '0' && h <= '9')
      cp |= static_cast<uint32_t>(h - '0');
    else if (h >= 'a' && h <= 'f')
      cp |= static_cast<uint32_t>(h - 'a' + 10);
    else if (h >= 'A' && h <= 'F')
      cp |= static_cast<uint32_t>(h - 'A' + 10);
    else
      return fail("escape \\u inválido");
  }
  return true;
}

bool Canonicalizer::escape(std::string& raw) {
  char e = peek();
  ++pos_;
  switch (e) {
    case '"':
      raw += '"';
      return true;
    case '\\':
      raw += '\\';
      return true;
    case '/':
      raw += '/';
      return true;
    case 'b':
      raw += '\b';
      return true;
    case 'f':
      raw += '\f';
      return true;
    case 'n':
      raw += '\n';
      return true;
    case 'r':
      raw += '\r';
      return true;
    case 't':
      raw += '\t';
      return true;
    case 'u':
      break;
    default:
      return fail("escape inválido");
  }
  uint32_t cp = 0;
  if (!hex4(cp)) return false;
  // Half of a pair alone (a page's cap that cut an emoji) reads as
  // U+FFFD: one cut character must not make the whole text unreadable.
  if (cp >= 0xDC00 && cp <= 0xDFFF) cp = kReplacementChar;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    uint32_t low = 0;
    size_t after_high = pos_;
    if (in_.substr(pos_, 2) == "\\u") {
      pos_ += 2;
      if (!hex4(low)) return false;
    }
    if (low >= 0xDC00 && low <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else {
      cp = kReplacementChar;
      pos_ = after_high;  // what follows is read for itself
    }
  }
  append_utf8(raw, cp);
  return true;
}

// While "plain" holds, "raw" is left untouched and may contain an earlier string. The first escape
// or mended surrogate clears it; from then on "raw" holds the decoded text before "start", and the
// run from "start" to pos_ is still to be appended.
bool Canonicalizer::string(std::string& raw, bool& plain) {
  ++pos_;
  size_t start = pos_;
  plain = true;
  const char* data = in_.data();
  const size_t size = in_.size();
  for (;;) {
    // Runs of plain ASCII text, eight bytes at a time.
    pos_ = skip_words(data, pos_, size, word_has_special);
    if (pos_ >= size) return fail("texto sem aspas de fechamento");
    unsigned char c = static_cast<unsigned char>(data[pos_]);
    if (c == '"') {
      if (!plain) raw.append(data + start, pos_ - start);
      ++pos_;
      return true;
    }
    if (c < 0x20) return fail("caractere de controle em texto");
    if (c == '\\') {
      if (plain) {
        raw.clear();
        plain = false;
      }
      raw.append(data + start, pos_ - start);
      ++pos_;
      if (!escape(raw)) return false;
      start = pos_;
      continue;
    }
    // An ordinary ASCII byte steps by one, so the loop does not need the word scan to stop exactly
    // on a special byte.
    size_t n = c < 0x80 ? 1 : utf8_length(pos_);
    if (n == 0 && raw_surrogate_at(in_, pos_)) {
      // A surrogate as its three bytes: how a page's lone half can come
      // out of a lenient conversion to UTF-8.
      if (plain) {
        raw.clear();
        plain = false;
      }
      raw.append(data + start, pos_ - start);
      pos_ += append_mended_surrogate(in_, pos_, raw);
      start = pos_;
      continue;
    }
    if (n == 0) return fail("UTF-8 inválido");
    pos_ += n;
  }
}

bool Canonicalizer::digits() {
  size_t start = pos_;
  while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
  return pos_ > start;
}

bool Canonicalizer::number(std::string& out) {
  size_t start = pos_;
  bool negative = peek() == '-';
  if (negative) ++pos_;
  size_t first_digit = pos_;
  // A leading zero stands alone: of "012" only the 0 is taken, and the caller's separator() or
  // at_end() then refuses the 1.
  if (peek() == '0') {
    ++pos_;
  } else if (!digits()) {
    return fail("número inválido");
  }
  size_t integer_digits = pos_ - first_digit;
  bool integral = true;
  if (peek() == '.') {
    ++pos_;
    integral = false;
    if (!digits()) return fail("número inválido");
  }
  if (peek() == 'e' || peek() == 'E') {
    ++pos_;
    integral = false;
    if (peek() == '+' || peek() == '-') ++pos_;
    if (!digits()) return fail("número inválido");
  }
  std::string_view token = in_.substr(start, pos_ - start);
  if (integral) {
    // Up to 18 digits always fit 64 bits; "-0" is the integer 0.
    if (integer_digits <= 18) {
      if (negative && integer_digits == 1 && in_[first_digit] == '0') {
        out += '0';
      } else {
        out += token;
      }
      return true;
    }
    const char* first = token.data();
    const char* last = first + token.size();
    // The sign picks the type, so the full range of both is kept as integers: 18446744073709551615
    // and -9223372036854775808 are copied as they stand, while 18446744073709551616 does not fit
    // and goes on to float_number().
    if (negative) {
      int64_t v = 0;
      auto r = std::from_chars(first, last, v);
      if (r.ec == std::errc() && r.ptr == last) {
        out += token;
        return true;
      }
    } else {
      uint64_t v = 0;
      auto r = std::from_chars(first, last, v);
      if (r.ec == std::errc() && r.ptr == last) {
        out += token;
        return true;
      }
    }
  }
  return float_number(out, token);
}

bool Canonicalizer::float_number(std::string& out, std::string_view token) {
  // The map's keys are views, so "token" must point into the input and not into a temporary. Past
  // the size limit, floats are still converted but no longer remembered.
  auto known = floats_.find(token);
  if (known != floats_.end()) {
    out += known->second;
    return true;
  }
  // With exceptions off, a number the library refuses comes back discarded and becomes an ordinary
  // error here.
  Json number = Json::parse(token.begin(), token.end(), nullptr, false);
  if (number.is_discarded()) return fail("número inválido");
  std::string text = number.dump();
  out += text;
  if (floats_.size() < kMaxRememberedFloats) floats_.emplace(token, std::move(text));
  return true;
}

}  // namespace pdv
