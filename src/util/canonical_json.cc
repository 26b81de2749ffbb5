/*
 * Turns JSON text into one canonical form: no blanks between tokens, object keys in byte order,
 * the last of equal keys kept. A cursor walks the input once by recursive descent, checking
 * grammar and UTF-8 as it appends output, so no tree of the whole is built; an object is
 * rearranged only when its keys came out of order. The first failure ends the walk and gives the
 * error text. Further down, a lookup reads one string member straight from canonical text, relying
 * on that order and spacing, and a comparison of parsed values keeps integers and floats apart.
 */
#include "util/canonical_json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace pdv {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Appends "raw" (valid UTF-8) as the JSON writer escapes it: quote,
// backslash and the control characters; everything else as it is.
void append_escaped(std::string& out, std::string_view raw) {
  out += '"';
  for (unsigned char c : raw) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Picks the sequence length by the size of "cp" and puts six bits in each continuation byte:
// U+20AC becomes E2 82 AC. escape() refuses lone surrogates first, so none gets here.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One member of an object being written: its decoded key and where its
// "key":value text lies in the output.
struct Member {
  std::string key;
  size_t begin;
  size_t end;
};

// One instance reads one text. It holds only a view of the input, which must outlive it. After a
// method answers false the cursor and "out" are left midway, so callers must stop there.
class Canonicalizer {
 public:
  Canonicalizer(std::string_view in, int max_depth) : in_(in), max_depth_(max_depth) {
    // A leading UTF-8 byte order mark is skipped, not copied; positions in error texts still count
    // its 3 bytes.
    if (in_.size() >= 3 && std::memcmp(in_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    // One member list per nesting level, indexed by depth, so a nested object never touches its
    // parent's list. The size is fixed here because object() holds a reference into it while it
    // recurses.
    scratch_.resize(static_cast<size_t>(max_depth) + 2);
  }

  // Appends the canonical text of the value at the cursor. For an array,
  // "elements" (when given) receives where each element lies in "out".
  bool value(std::string& out, int depth, std::vector<std::pair<size_t, size_t>>* elements) {
    skip_ws();
    if (pos_ >= in_.size()) return fail("fim inesperado do texto");
    char c = in_[pos_];
    if (c == '{') return object(out, depth + 1);
    if (c == '[') return array(out, depth + 1, elements);
    if (c == '"') {
      std::string raw;
      bool plain = false;
      size_t start = pos_;
      if (!string(raw, plain, /*copy_plain=*/false)) return false;
      if (plain) {
        out.append(in_.data() + start, pos_ - start);
      } else {
        append_escaped(out, raw);
      }
      return true;
    }
    if (c == 't') return literal(out, "true");
    if (c == 'f') return literal(out, "false");
    if (c == 'n') return literal(out, "null");
    if (c == '-' || (c >= '0' && c <= '9')) return number(out);
    return fail("caractere inesperado");
  }

  // Reads the root object member by member into "doc".
  bool root_object(CanonicalDocument& doc) {
    ++pos_;
    skip_ws();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      CanonicalMember m;
      if (!member_key(m.key)) return false;
      skip_ws();
      m.is_array = peek() == '[';
      // The root is level 1. Each member has its own text, so element ranges count from the start
      // of that text: [1, 22] becomes [1,22] with ranges 1-2 and 3-5, ends exclusive.
      if (!value(m.text, 1, m.is_array ? &m.elements : nullptr)) return false;
      doc.members.push_back(std::move(m));
      bool more = false;
      if (!separator('}', more)) return false;
      if (!more) break;
    }
    std::stable_sort(doc.members.begin(), doc.members.end(),
                     [](const CanonicalMember& a, const CanonicalMember& b) { return a.key < b.key; });
    // Of equal keys the last one read wins, as in the tree parser.
    std::vector<CanonicalMember> kept;
    // The stable sort leaves equal keys in reading order, so a member followed by its own key is
    // an older one: a=1, b=2, a=3 sorts to a=1, a=3, b=2 and keeps a=3, b=2.
    for (size_t i = 0; i < doc.members.size(); ++i) {
      if (i + 1 < doc.members.size() && doc.members[i + 1].key == doc.members[i].key) continue;
      kept.push_back(std::move(doc.members[i]));
    }
    doc.members = std::move(kept);
    return true;
  }

  bool at_end() {
    skip_ws();
    return pos_ == in_.size() || fail("texto após o fim do valor");
  }
  // NUL stands for the end of input; no token begins with it, so a real NUL byte is refused as
  // well.
  char peek() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }
  void skip_ws() {
    while (pos_ < in_.size()) {
      char c = in_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }
  const std::string& error() const { return error_; }

 private:
  // Keeps the first reason, with a 1-based byte position: in "1 2" the cursor is at index 2 when
  // at_end() refuses the rest, so the text says 3.
  bool fail(const std::string& why) {
    if (error_.empty()) error_ = why + " na posição " + std::to_string(pos_ + 1);
    return false;
  }

  // Reads the "," or the "close" after a member or element; "more" tells
  // which.
  bool separator(char close, bool& more) {
    skip_ws();
    if (peek() == ',' || peek() == close) {
      // After a comma the next read must find a member or element and fails on a closing bracket,
      // which is how [1,] is refused.
      more = peek() == ',';
      ++pos_;
      return true;
    }
    return fail(std::string("esperava ',' ou '") + close + "'");
  }

  bool literal(std::string& out, std::string_view word) {
    if (in_.substr(pos_, word.size()) != word) return fail("literal inválido");
    out += word;
    pos_ += word.size();
    return true;
  }

  bool member_key(std::string& key) {
    skip_ws();
    if (peek() != '"') return fail("esperava o nome de um membro");
    bool plain = false;
    if (!string(key, plain, /*copy_plain=*/true)) return false;
    skip_ws();
    if (peek() != ':') return fail("esperava ':'");
    ++pos_;
    return true;
  }

  bool object(std::string& out, int depth) {
    if (depth > max_depth_) {
      error_ = "aninhamento acima de " + std::to_string(max_depth_) + " níveis";
      return false;
    }
    ++pos_;
    size_t open = out.size();
    out += '{';
    skip_ws();
    if (peek() == '}') {
      ++pos_;
      out += '}';
      return true;
    }
    std::vector<Member>& members = scratch_[static_cast<size_t>(depth)];
    members.clear();
    bool sorted = true;
    for (;;) {
      Member m;
      if (!member_key(m.key)) return false;
      if (!members.empty()) {
        out += ',';
        // Not strictly less, so an equal key also counts as unsorted and reaches reorder(), where
        // duplicates are dropped.
        if (!(members.back().key < m.key)) sorted = false;
      }
      m.begin = out.size();
      append_escaped(out, m.key);
      out += ':';
      if (!value(out, depth, nullptr)) return false;
      m.end = out.size();
      members.push_back(std::move(m));
      bool more = false;
      if (!separator('}', more)) return false;
      if (!more) break;
    }
    if (!sorted) reorder(out, open, members);
    out += '}';
    return true;
  }

  // Rewrites the members after "open" in key order, the last of equal keys
  // kept.
  static void reorder(std::string& out, size_t open, std::vector<Member>& members) {
    // The spans index into "out", which is about to be overwritten, hence the copy; subtracting
    // base turns them into offsets in it. For {"b":1,"a":2} at the start of "out", base is 1 and
    // the spans are 1-6 and 7-12, so a is taken from offset 6 of the copy and b from 0.
    std::string copy = out.substr(open + 1);
    size_t base = open + 1;
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
    out.resize(base);
    bool first = true;
    for (size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
      if (!first) out += ',';
      first = false;
      out.append(copy, members[i].begin - base, members[i].end - members[i].begin);
    }
  }

  bool array(std::string& out, int depth, std::vector<std::pair<size_t, size_t>>* elements) {
    if (depth > max_depth_) {
      error_ = "aninhamento acima de " + std::to_string(max_depth_) + " níveis";
      return false;
    }
    ++pos_;
    out += '[';
    skip_ws();
    if (peek() == ']') {
      ++pos_;
      out += ']';
      return true;
    }
    for (bool first = true;; first = false) {
      if (!first) out += ',';
      size_t begin = out.size();
      if (!value(out, depth, nullptr)) return false;
      if (elements != nullptr) elements->emplace_back(begin, out.size());
      bool more = false;
      if (!separator(']', more)) return false;
      if (!more) {
        out += ']';
        return true;
      }
    }
  }

  // Length of the UTF-8 sequence at "p" (0 when invalid), by the ranges of
  // RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
  size_t utf8_length(size_t p) const {
    // Past the end reads as 0, which lies outside every continuation range, so a cut sequence is
    // invalid without a separate length check.
    auto at = [&](size_t i) -> unsigned {
      return i < in_.size() ? static_cast<unsigned char>(in_[i]) : 0u;
    };
    unsigned c = at(p);
    auto cont = [&](size_t i, unsigned lo, unsigned hi) { return at(i) >= lo && at(i) <= hi; };
    if (c >= 0xC2 && c <= 0xDF) return cont(p + 1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      // The second byte carries the exceptions: at least A0 after E0 bars overlong forms, at most
      // 9F after ED bars surrogates. The four-byte case below does the same with 90 after F0 and
      // 8F after F4.
      unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      return cont(p + 1, lo, hi) && cont(p + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      return cont(p + 1, lo, hi) && cont(p + 2, 0x80, 0xBF) && cont(p + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
  }

  bool hex4(uint32_t& cp) {
    if (pos_ + 4 > in_.size()) return fail("escape \\u incompleto");
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      char h = in_[pos_++];
      cp <<= 4;
      if (h >= '0' && h <= '9') cp |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') cp |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') cp |= static_cast<uint32_t>(h - 'A' + 10);
      else return fail("escape \\u inválido");
    }
    return true;
  }

  bool escape(std::string& raw) {
    char e = peek();
    ++pos_;
    switch (e) {
      case '"': raw += '"'; return true;
      case '\\': raw += '\\'; return true;
      case '/': raw += '/'; return true;
      case 'b': raw += '\b'; return true;
      case 'f': raw += '\f'; return true;
      case 'n': raw += '\n'; return true;
      case 'r': raw += '\r'; return true;
      case 't': raw += '\t'; return true;
      case 'u': break;
      default: return fail("escape inválido");
    }
    uint32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("surrogate sem par");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      uint32_t low = 0;
      if (in_.substr(pos_, 2) != "\\u") return fail("surrogate sem par");
      pos_ += 2;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("surrogate sem par");
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(raw, cp);
    return true;
  }

  // Reads a string at the cursor into "raw" (decoded). "plain" tells that
  // the source text had no escapes, so it is already canonical; then "raw"
  // is filled only when "copy_plain".
  bool string(std::string& raw, bool& plain, bool copy_plain) {
    ++pos_;
    size_t start = pos_;
    plain = true;
    for (;;) {
      if (pos_ >= in_.size()) return fail("texto sem aspas de fechamento");
      unsigned char c = static_cast<unsigned char>(in_[pos_]);
      if (c == '"') {
        if (plain && copy_plain) raw.assign(in_.data() + start, pos_ - start);
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("caractere de controle em texto");
      if (c == '\\') {
        if (plain) raw.assign(in_.data() + start, pos_ - start);
        plain = false;
        ++pos_;
        if (!escape(raw)) return false;
        continue;
      }
      size_t n = c < 0x80 ? 1 : utf8_length(pos_);
      if (n == 0) return fail("UTF-8 inválido");
      if (!plain) raw.append(in_.data() + pos_, n);
      pos_ += n;
    }
  }

  bool digits() {
    size_t start = pos_;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool number(std::string& out) {
    size_t start = pos_;
    bool negative = peek() == '-';
    if (negative) ++pos_;
    // A leading zero ends the integer part, so in 01 the 1 is left over and refused by whatever
    // reads next.
    if (peek() == '0') {
      ++pos_;
    } else if (!digits()) {
      return fail("número inválido");
    }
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
    // Integers that fit keep their source digits: up to 18446744073709551615 without a sign, down
    // to -9223372036854775808 with one.
    if (integral) {
      const char* first = token.data();
      const char* last = first + token.size();
      if (negative) {
        int64_t v = 0;
        auto r = std::from_chars(first, last, v);
        if (r.ec == std::errc() && r.ptr == last) {
          if (v == 0) out += '0'; else out += token;  // "-0" is the integer 0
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
    // Fractions, exponents and integers beyond 64 bits are floats; the
    // JSON library writes them, so the shortest form is its own.
    Json number = Json::parse(token.begin(), token.end(), nullptr, false);
    // A value too large for a double, such as 1e999, comes back discarded. Otherwise 1e2 is
    // written as 100.0 and 1.50 as 1.5.
    if (number.is_discarded()) return fail("número inválido");
    out += number.dump();
    return true;
  }

  std::string_view in_;
  size_t pos_ = 0;
  int max_depth_;
  std::string error_;
  std::vector<std::vector<Member>> scratch_;
};

Error invalid(const Canonicalizer& c) { return Error::Invalid("JSON inválido: " + c.error()); }

// Numbers get kinds above the library's own type values: 10 for integers from zero up, however
// stored, 11 for negative ones, 12 for floats. A signed 5 and an unsigned 5 thus share a kind,
// while 1 and 1.0 do not.
int kind_of(const Json& v) {
  if (v.is_number_unsigned()) return 10;
  if (v.is_number_integer()) return v.get<int64_t>() < 0 ? 11 : 10;
  if (v.is_number_float()) return 12;
  return static_cast<int>(v.type());
}

}  // namespace

Result<std::string> canonicalize_json(std::string_view text, int max_depth) {
  Canonicalizer c(text, max_depth);
  std::string out;
  out.reserve(text.size());
  if (!c.value(out, 0, nullptr) || !c.at_end()) return invalid(c);
  return out;
}

Result<CanonicalDocument> canonicalize_document(std::string_view text, int max_depth) {
  Canonicalizer c(text, max_depth);
  CanonicalDocument doc;
  c.skip_ws();
  if (c.peek() == '{') {
    doc.root_is_object = true;
    if (!c.root_object(doc) || !c.at_end()) return invalid(c);
    return doc;
  }
  // Another kind of root is still read to the end, so broken text fails here too, but its
  // canonical form is dropped and the document has no members.
  std::string ignored;
  if (!c.value(ignored, 0, nullptr) || !c.at_end()) return invalid(c);
  return doc;
}

namespace {

// The end of the canonical value that starts at "p".
size_t skip_canonical(std::string_view t, size_t p) {
  // Brackets and commas count only outside strings. A nested value ends where depth falls back to
  // 0, a number or literal before the comma or closing bracket at depth 0. For {"a":[1,"]"],"b":2}
  // and p = 5 the answer is 12, the comma after the array.
  int depth = 0;
  bool in_string = false;
  for (; p < t.size(); ++p) {
    char c = t[p];
    if (in_string) {
      if (c == '\\') {
        ++p;
      } else if (c == '"') {
        in_string = false;
        if (depth == 0) return p + 1;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return p;
      if (--depth == 0) return p + 1;
    } else if (c == ',' && depth == 0) {
      return p;
    }
  }
  return p;
}

}  // namespace

// "object" must be canonical text: the fixed step past the colon and the early stop depend on its
// having no blanks and sorted keys. None is answered both for an absent key and for a value that
// is not a string.
std::optional<std::string> canonical_string_member(std::string_view object,
                                                   std::string_view key) {
  if (object.size() < 2 || object[0] != '{') return std::nullopt;
  size_t p = 1;
  while (p < object.size() && object[p] == '"') {
    size_t close = p + 1;
    bool escaped = false;
    while (close < object.size() && object[close] != '"') {
      if (object[close] == '\\') {
        escaped = true;
        ++close;
      }
      ++close;
    }
    std::string_view name = object.substr(p + 1, close - p - 1);
    size_t value = close + 2;  // past the quote and the colon
    size_t end = skip_canonical(object, value);
    // A name written with escapes is stepped over, neither matched nor used to end the search, as
    // its raw text is not the decoded key.
    if (!escaped && name == key) {
      std::string_view v = object.substr(value, end - value);
      if (v.size() < 2 || v[0] != '"') return std::nullopt;
      if (v.find('\\') == std::string_view::npos) return std::string(v.substr(1, v.size() - 2));
      Json parsed = Json::parse(v.begin(), v.end(), nullptr, false);
      if (!parsed.is_string()) return std::nullopt;
      return parsed.get<std::string>();
    }
    // Keys ascend, so once a name is past the wanted one the rest cannot match: looking for b ends
    // at c.
    if (!escaped && name > key) return std::nullopt;
    if (end >= object.size() || object[end] != ',') return std::nullopt;
    p = end + 1;
  }
  return std::nullopt;
}

// A binary search, so it needs the sorted, duplicate-free members that root_object() leaves. The
// pointer is into "members" and holds only while that vector is unchanged; null when the key is
// absent.
const CanonicalMember* CanonicalDocument::find(std::string_view key) const {
  auto it = std::lower_bound(members.begin(), members.end(), key,
                             [](const CanonicalMember& m, std::string_view k) { return m.key < k; });
  return it != members.end() && it->key == key ? &*it : nullptr;
}

// Unlike the library's ==, which holds 1 equal to 1.0, the kinds must agree first, at every depth.
bool json_strict_equal(const Json& a, const Json& b) {
  int ka = kind_of(a);
  if (ka != kind_of(b)) return false;
  switch (a.type()) {
    case Json::value_t::array:
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i) {
        if (!json_strict_equal(a[i], b[i])) return false;
      }
      return true;
    case Json::value_t::object:
      // With equal sizes and unique keys, finding each key of "a" in "b" is enough; none of "b"
      // can be left over.
      if (a.size() != b.size()) return false;
      for (auto it = a.begin(); it != a.end(); ++it) {
        auto found = b.find(it.key());
        if (found == b.end() || !json_strict_equal(it.value(), *found)) return false;
      }
      return true;
    case Json::value_t::number_float:
      return a.get<double>() == b.get<double>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      // One side may be stored signed and the other unsigned; kind 10 is never negative, so
      // reading both as uint64_t loses nothing.
      return ka == 11 ? a.get<int64_t>() == b.get<int64_t>() : a.get<uint64_t>() == b.get<uint64_t>();
    default:
      return a == b;
  }
}

}  // namespace pdv
