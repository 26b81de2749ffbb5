#include "json/canonical_json.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "json/canonical_walk.h"
#include "json/lone_surrogates.h"
#include "util/parallel.h"
#include "util/utf8.h"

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

// A decoded key: bytes of the input when the key had no escapes, else of
// the canonicalizer's own storage.
struct Key {
  const char* data = nullptr;
  size_t size = 0;
  bool in_input = false;
  std::string_view view() const { return std::string_view(data, size); }
};

inline bool key_less(const Key& a, const Key& b) {
  size_t n = std::min(a.size, b.size);
  int c = n == 0 ? 0 : std::memcmp(a.data, b.data, n);
  return c != 0 ? c < 0 : a.size < b.size;
}

inline bool key_equal(const Key& a, const Key& b) {
  return a.size == b.size && (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
}

// One member of an object being written: its decoded key and where its
// "key":value text lies in the output.
struct Member {
  Key key;
  size_t begin;
  size_t end;
};

// Sorts by key keeping the order of equal keys: insertion sort for the
// small objects of a document, the library's merge sort for large ones.
void sort_members(std::vector<Member>& members) {
  if (members.size() > 32) {
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return key_less(a.key, b.key); });
    return;
  }
  for (size_t i = 1; i < members.size(); ++i) {
    Member m = members[i];
    size_t j = i;
    for (; j > 0 && key_less(m.key, members[j - 1].key); --j) members[j] = members[j - 1];
    members[j] = m;
  }
}

class Canonicalizer {
 public:
  Canonicalizer(std::string_view in, int max_depth) : in_(in), max_depth_(max_depth) {
    if (in_.size() >= 3 && std::memcmp(in_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    scratch_.resize(static_cast<size_t>(max_depth) + 2);
  }

  // Appends the canonical text of the value at the cursor. For an array,
  // "elements" (when given) receives where each element lies in "out".
  bool value(std::string& out, int depth, std::vector<std::pair<size_t, size_t>>* elements) {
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

  // Reads the root object member by member into "doc"; with a memo, the
  // elements of its arrays go through it.
  bool root_object(CanonicalDocument& doc, ElementMemo* memo) {
    if (open_empty('}')) return true;
    for (;;) {
      CanonicalMember m;
      Key key;
      if (!member_key(key)) return false;
      m.key.assign(key.data, key.size);
      skip_ws();
      m.is_array = peek() == '[';
      reading_element_ = false;
      if (m.is_array && memo != nullptr) {
        if (!memo_array(m, *memo)) return name_record(m.key);
      } else if (!value(m.text, 1, m.is_array ? &m.elements : nullptr)) {
        return name_record(m.key);
      }
      doc.members.push_back(std::move(m));
      bool more = false;
      if (!separator('}', more)) return false;
      if (!more) break;
    }
    std::stable_sort(doc.members.begin(), doc.members.end(),
                     [](const CanonicalMember& a, const CanonicalMember& b) { return a.key < b.key; });
    // Of equal keys the last one read wins, as in the tree parser.
    std::vector<CanonicalMember> kept;
    for (size_t i = 0; i < doc.members.size(); ++i) {
      if (i + 1 < doc.members.size() && doc.members[i + 1].key == doc.members[i].key) continue;
      kept.push_back(std::move(doc.members[i]));
    }
    doc.members = std::move(kept);
    return true;
  }

  // Reads an object whose members are all texts into "out"; false on
  // anything else.
  bool text_object(Json& out) {
    skip_ws();
    if (peek() != '{') return false;
    out = Json::object();
    if (open_empty('}')) return true;
    for (;;) {
      Key key;
      if (!member_key(key)) return false;
      skip_ws();
      if (peek() != '"') return false;
      size_t start = pos_ + 1;
      bool plain = false;
      if (!string(decoded_, plain)) return false;
      std::string value = plain ? std::string(in_.data() + start, pos_ - 1 - start) : decoded_;
      out[std::string(key.view())] = std::move(value);
      bool more = false;
      if (!separator('}', more)) return false;
      if (!more) return true;
    }
  }

  // Refuses nesting beyond the limit, before reading any further.
  bool too_deep(int depth) {
    if (depth <= max_depth_) return false;
    error_ = "aninhamento acima de " + std::to_string(max_depth_) + " níveis";
    return true;
  }

  // Steps past an opening bracket; true, and past the closing one too, when
  // the object or array is empty.
  bool open_empty(char close) {
    ++pos_;
    skip_ws();
    if (peek() != close) return false;
    ++pos_;
    return true;
  }

  bool at_end() {
    skip_ws();
    return pos_ == in_.size() || fail("texto após o fim do valor");
  }
  char peek() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }
  void skip_ws() { pos_ = skip_ws_from(pos_); }
  const std::string& error() const { return error_; }

 private:
  // A root member's array read element by element: an element whose exact
  // source text the memo knows is taken from it without being read again;
  // any other is read in full (with its errors at their true positions)
  // and remembered.
  bool memo_array(CanonicalMember& m, ElementMemo& memo) {
    constexpr int kDepth = 2;  // the root object is 1, its arrays 2
    if (too_deep(kDepth)) return false;
    if (open_empty(']')) {
      m.text = "[]";
      return true;
    }
    ElementMemo::Cursor cursor = memo.array(m.key);
    // In an array new to the memo, a run of unknown elements looks none of
    // them up.
    const bool fresh = cursor.knows_nothing();
    for (;;) {
      skip_ws();
      size_t start = pos_;
      size_t length = 0;
      const std::string* known = cursor.expected(in_.substr(start), length);
      if (known == nullptr) {
        size_t end = composite_end(start);
        if (end != std::string_view::npos) {
          known = cursor.find(in_.substr(start, end - start));
          length = end - start;
        }
      }
      if (known != nullptr) {
        m.memo_elements.emplace_back(*known);
        pos_ = start + length;
      } else if (!unknown_run(m, memo, cursor, start, fresh)) {
        std::string element;
        start_element(start, m.memo_elements.size());
        if (!value(element, kDepth, nullptr)) return false;
        reading_element_ = false;
        m.memo_elements.emplace_back(cursor.keep(in_.substr(start, pos_ - start), std::move(element)));
      }
      bool more = false;
      if (!separator(']', more)) return false;
      if (!more) return true;
    }
  }

  using Spans = std::vector<std::pair<size_t, size_t>>;
  static constexpr size_t kFewElements = 1024;

  // The elements from "start" on that the memo does not know, up to the
  // first it knows (the whole array when it is new to the memo, as with a
  // document into an empty store): delimited by their brackets first, then
  // read on every core and remembered in order. False, with nothing read
  // or remembered, when the run is short or anything in it is not a whole
  // object or array in its place; the elements it looked at are then read
  // one at a time without another look, which also gives the first error
  // where it stands.
  bool unknown_run(CanonicalMember& m, ElementMemo& memo, ElementMemo::Cursor& cursor, size_t start,
                   bool fresh) {
    if (start < no_run_before_) return false;
    Spans spans;
    size_t p = start;
    for (;;) {
      size_t end = composite_end(p);
      if (end == std::string_view::npos) break;
      if (!fresh && !spans.empty() && cursor.remembers(in_.substr(p, end - p))) break;
      spans.emplace_back(p, end);
      size_t next = skip_ws_from(end);
      if (next >= in_.size() || in_[next] != ',') break;
      p = skip_ws_from(next + 1);
    }
    no_run_before_ = spans.empty() ? start + 1 : spans.back().second;
    if (spans.size() < kFewElements || !read_and_keep(m, memo, cursor, spans)) return false;
    pos_ = spans.back().second;
    return true;
  }

  // Reads the elements at "spans" on every core, each also made ready for
  // the memo there, then remembers them in order. False, with nothing
  // remembered, when any of them is not one whole value in its place.
  bool read_and_keep(CanonicalMember& m, ElementMemo& memo, ElementMemo::Cursor& cursor, const Spans& spans) {
    constexpr int kDepth = 2;
    std::vector<ElementMemo::Prepared> made(spans.size());
    std::atomic<bool> failed{false};
    auto raw_of = [&](size_t i) { return in_.substr(spans[i].first, spans[i].second - spans[i].first); };
    parallel_ranges(spans.size(), 256, [&](size_t begin, size_t end) {
      Canonicalizer reader(in_, max_depth_);
      std::string text;
      for (size_t i = begin; i < end && !failed.load(std::memory_order_relaxed); ++i) {
        reader.pos_ = spans[i].first;
        text.clear();
        if (!reader.value(text, kDepth, nullptr) || reader.pos_ != spans[i].second) {
          failed = true;
          break;
        }
        made[i] = ElementMemo::prepare(raw_of(i), std::move(text));
      }
    });
    if (failed) return false;
    memo.reserve(spans.size());
    size_t needed = m.memo_elements.size() + spans.size();
    if (needed > m.memo_elements.capacity()) {
      m.memo_elements.reserve(std::max(needed, 2 * m.memo_elements.capacity()));
    }
    for (size_t i = 0; i < spans.size(); ++i) {
      m.memo_elements.emplace_back(cursor.keep(raw_of(i), std::move(made[i])));
    }
    return true;
  }

  size_t skip_ws_from(size_t p) const {
    while (p < in_.size() && (in_[p] == ' ' || in_[p] == '\t' || in_[p] == '\n' || in_[p] == '\r')) ++p;
    return p;
  }

  // Where the object or array starting at "p" ends, by its brackets and
  // strings alone; npos for anything else or when the text ends first. Only
  // a lookup key: the text it delimits is trusted only if the memo knows it.
  size_t composite_end(size_t p) const {
    const char* data = in_.data();
    const size_t size = in_.size();
    if (p >= size || (data[p] != '{' && data[p] != '[')) return std::string_view::npos;
    int depth = 0;
    while (p < size) {
      char c = data[p];
      if (c == '"') {
        ++p;
        for (;;) {
          p = skip_words(data, p, size, word_has_quote_or_backslash);
          if (p >= size) return std::string_view::npos;
          if (data[p] == '"') break;
          p += data[p] == '\\' ? 2 : 1;
        }
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return p + 1;
      }
      ++p;
    }
    return std::string_view::npos;
  }

  // Notes where the element of a root array now read starts, and its
  // index, so that an error inside it can name the record.
  void start_element(size_t start, size_t index) {
    element_start_ = start;
    element_index_ = index;
    reading_element_ = true;
  }

  // Adds to the error the record of the root array "key" it lies in, when
  // it lies in one, so that the operator learns which record cannot be
  // stored. Returns false, as the failure it follows.
  bool name_record(std::string_view key) {
    if (!reading_element_ || error_.empty()) return false;
    error_ += " (registro " + std::to_string(element_index_ + 1) + " de " + std::string(key);
    std::optional<std::string> id = record_id(element_start_);
    if (id) error_ += ", id " + *id;
    error_ += ")";
    return false;
  }

  // The "id" member of the object at "p", as its JSON text, when it is a
  // short plain text or a number; read by brackets and quotes alone, since
  // the record is the one that failed.
  std::optional<std::string> record_id(size_t p) const {
    constexpr size_t kLongestId = 64;
    if (p >= in_.size() || in_[p] != '{') return std::nullopt;
    int depth = 0;
    bool key_next = false;
    while (p < in_.size()) {
      char c = in_[p];
      if (c == '"') {
        size_t end = json_string_end(in_, p);
        if (depth == 1 && key_next && in_.substr(p, end - p) == "\"id\"") {
          size_t v = skip_ws_from(end);
          if (v >= in_.size() || in_[v] != ':') return std::nullopt;
          v = skip_ws_from(v + 1);
          std::string_view text = in_.substr(v, canonical_value_end(in_, v) - v);
          bool plain = text.size() <= kLongestId && text.find('\\') == std::string_view::npos &&
                       valid_utf8(text) && !text.empty() && (text[0] == '"' || text[0] == '-' ||
                                                             (text[0] >= '0' && text[0] <= '9'));
          return plain ? std::optional<std::string>(text) : std::nullopt;
        }
        key_next = false;
        p = end;
        continue;
      }
      if (c == '{' || c == '[') {
        key_next = ++depth == 1;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) break;
      } else if (c == ',' && depth == 1) {
        key_next = true;
      }
      ++p;
    }
    return std::nullopt;
  }

  bool fail(const std::string& why) {
    if (error_.empty()) error_ = why + " na posição " + std::to_string(pos_ + 1);
    return false;
  }

  // Reads the "," or the "close" after a member or element; "more" tells
  // which.
  bool separator(char close, bool& more) {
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

  bool literal(std::string& out, std::string_view word) {
    if (in_.substr(pos_, word.size()) != word) return fail("literal inválido");
    out += word;
    pos_ += word.size();
    return true;
  }

  // A string value: copied as it stands when it had no escapes (it is then
  // already canonical), else decoded and written again.
  bool string_value(std::string& out) {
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

  // Reads a member's key and its colon. A key without escapes points into
  // the input; a decoded one into storage that lives as long as this reader.
  bool member_key(Key& key) {
    skip_ws();
    if (peek() != '"') return fail("esperava o nome de um membro");
    size_t start = pos_ + 1;
    bool plain = false;
    if (!string(decoded_, plain)) return false;
    if (plain) {
      key = Key{in_.data() + start, pos_ - 1 - start, true};
    } else {
      const std::string& kept = escaped_keys_.emplace_back(decoded_);
      key = Key{kept.data(), kept.size(), false};
    }
    skip_ws();
    if (peek() != ':') return fail("esperava ':'");
    ++pos_;
    return true;
  }

  bool object(std::string& out, int depth) {
    if (too_deep(depth)) return false;
    size_t open = out.size();
    if (open_empty('}')) {
      out += "{}";
      return true;
    }
    out += '{';
    std::vector<Member>& members = scratch_[static_cast<size_t>(depth)];
    members.clear();
    bool sorted = true;
    for (;;) {
      Member m;
      if (!member_key(m.key)) return false;
      if (!members.empty()) {
        out += ',';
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

  // Rewrites the members after "open" in key order, the last of equal keys
  // kept.
  void reorder(std::string& out, size_t open, std::vector<Member>& members) {
    size_t base = open + 1;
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

  bool array(std::string& out, int depth, std::vector<std::pair<size_t, size_t>>* elements) {
    if (too_deep(depth)) return false;
    if (open_empty(']')) {
      out += "[]";
      return true;
    }
    out += '[';
    for (bool first = true;; first = false) {
      if (!first) out += ',';
      size_t begin = out.size();
      if (elements != nullptr) start_element(skip_ws_from(pos_), elements->size());
      if (!value(out, depth, nullptr)) return false;
      if (elements != nullptr) {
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

  // Length of the UTF-8 sequence at "p" (0 when invalid), by the ranges of
  // RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
  size_t utf8_length(size_t p) const {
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

  // Reads a string at the cursor. "plain" tells that the source text had no
  // escapes, so it is already canonical; only otherwise is "raw" filled
  // with the decoded text.
  bool string(std::string& raw, bool& plain) {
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

  bool digits() {
    size_t start = pos_;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool number(std::string& out) {
    size_t start = pos_;
    bool negative = peek() == '-';
    if (negative) ++pos_;
    size_t first_digit = pos_;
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

  // Fractions, exponents and integers beyond 64 bits are floats; the JSON
  // library writes them, so the shortest form is its own. A document
  // repeats few distinct floats, so each text is converted once.
  bool float_number(std::string& out, std::string_view token) {
    auto known = floats_.find(token);
    if (known != floats_.end()) {
      out += known->second;
      return true;
    }
    Json number = Json::parse(token.begin(), token.end(), nullptr, false);
    if (number.is_discarded()) return fail("número inválido");
    std::string text = number.dump();
    out += text;
    if (floats_.size() < kMaxRememberedFloats) floats_.emplace(token, std::move(text));
    return true;
  }

  static constexpr size_t kMaxRememberedFloats = 4096;

  std::string_view in_;
  size_t pos_ = 0;
  int max_depth_;
  // Where a run of unknown elements may start: the elements before it were
  // looked at for one already.
  size_t no_run_before_ = 0;
  // The root array element being read, for naming it in an error.
  size_t element_start_ = 0;
  size_t element_index_ = 0;
  bool reading_element_ = false;
  std::string error_;
  std::vector<std::vector<Member>> scratch_;
  std::string decoded_;
  std::string reorder_copy_;
  std::deque<std::string> escaped_keys_;
  std::unordered_map<std::string_view, std::string> floats_;
};

Error invalid(const Canonicalizer& c) { return Error::Invalid("JSON inválido: " + c.error()); }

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

Result<CanonicalDocument> canonicalize_document(std::string_view text, int max_depth,
                                                ElementMemo* memo) {
  Canonicalizer c(text, max_depth);
  CanonicalDocument doc;
  c.skip_ws();
  if (c.peek() == '{') {
    doc.root_is_object = true;
    if (!c.root_object(doc, memo) || !c.at_end()) return invalid(c);
    return doc;
  }
  std::string ignored;
  if (!c.value(ignored, 0, nullptr) || !c.at_end()) return invalid(c);
  return doc;
}

std::optional<Json> parse_text_object(std::string_view text) {
  Canonicalizer c(text, 2);
  Json out;
  if (!c.text_object(out) || !c.at_end()) return std::nullopt;
  return out;
}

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
    size_t end = canonical_value_end(object, value);
    // Members are sorted: one whose first byte is smaller comes before.
    bool before = !name.empty() && !key.empty() &&
                  static_cast<unsigned char>(name[0]) < static_cast<unsigned char>(key[0]);
    if (!escaped && !before && name == key) {
      std::string_view v = object.substr(value, end - value);
      if (v.size() < 2 || v[0] != '"') return std::nullopt;
      if (v.find('\\') == std::string_view::npos) return std::string(v.substr(1, v.size() - 2));
      Json parsed = Json::parse(v.begin(), v.end(), nullptr, false);
      if (!parsed.is_string()) return std::nullopt;
      return parsed.get<std::string>();
    }
    if (!escaped && !before && name > key) return std::nullopt;
    if (end >= object.size() || object[end] != ',') return std::nullopt;
    p = end + 1;
  }
  return std::nullopt;
}

namespace {

inline uint64_t mix(uint64_t a, uint64_t b) {
  unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// A fast 64-bit hash of "text" for the memo's table (not for secrets).
uint64_t text_hash(std::string_view text) {
  constexpr uint64_t k0 = 0xa0761d6478bd642fULL, k1 = 0xe7037ed1a0b428dbULL,
                     k2 = 0x8ebc6af09c88c6e3ULL;
  const char* p = text.data();
  size_t n = text.size();
  uint64_t h = k2 ^ n;
  while (n >= 16) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    h = mix(a ^ k0 ^ h, b ^ k1);
    p += 16;
    n -= 16;
  }
  uint64_t a = 0, b = 0;
  std::memcpy(&a, p, std::min<size_t>(n, 8));
  if (n > 8) std::memcpy(&b, p + 8, n - 8);
  return mix(mix(a ^ k0 ^ h, b ^ k1), text.size() ^ k2);
}

}  // namespace

struct ElementMemo::Entry {
  // The source text when it differs from the canonical one (a page's own
  // member order); empty when the element came already canonical.
  std::string source;
  std::string canonical;
  std::string_view raw() const { return source.empty() ? canonical : source; }
  uint64_t hash = 0;
  uint64_t round = 0;
  // The element that followed this one in its array when last read.
  Entry* next = nullptr;
};

ElementMemo::ElementMemo() = default;
ElementMemo::~ElementMemo() = default;

ElementMemo::Entry* ElementMemo::lookup(std::string_view raw, uint64_t hash) const {
  if (slots_.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Entry* e = slots_[i];
    if (e == nullptr) return nullptr;
    if (e->hash == hash && e->raw() == raw) return e;
  }
}

// Files "entry" in "table" (a power of two in size, with room left).
void ElementMemo::file(std::vector<Entry*>& table, Entry* entry) {
  size_t mask = table.size() - 1;
  size_t i = entry->hash & mask;
  while (table[i] != nullptr) i = (i + 1) & mask;
  table[i] = entry;
}

// A table of "slots" slots (a power of two) holding every entry but "except".
std::vector<ElementMemo::Entry*> ElementMemo::table_of(const std::vector<std::unique_ptr<Entry>>& entries,
                                                       size_t slots, const Entry* except) {
  std::vector<Entry*> table(std::max<size_t>(1024, slots), nullptr);
  for (const auto& e : entries) {
    if (e.get() != except) file(table, e.get());
  }
  return table;
}

void ElementMemo::insert(Entry* entry) {
  if (entries_.size() * 2 > slots_.size()) slots_ = table_of(entries_, slots_.size() * 2, entry);
  file(slots_, entry);
}

ElementMemo::Entry* ElementMemo::first_of(std::string_view key) const {
  for (const auto& [k, e] : firsts_) {
    if (k == key) return e;
  }
  return nullptr;
}

void ElementMemo::Cursor::met(Entry* e) {
  // The old successor stays the guess for the next element until that one
  // is met, also when an element follows itself.
  Entry* following = e->next;
  e->round = memo_.round_;
  if (last_ != nullptr) {
    last_->next = e;
  } else {
    first_ = e;
  }
  e->next = following;
  last_ = e;
}

const std::string* ElementMemo::Cursor::expected(std::string_view rest, size_t& length) {
  Entry* e = started_ ? (last_ != nullptr ? last_->next : nullptr) : memo_.first_of(key_);
  started_ = true;
  if (e == nullptr) return nullptr;
  std::string_view known = e->raw();
  if (known.empty() || (known[0] != '{' && known[0] != '[')) return nullptr;
  // An object or array ends at its own closing bracket, so a source that
  // starts with a text read before holds exactly that element.
  if (rest.size() < known.size() || std::memcmp(rest.data(), known.data(), known.size()) != 0) {
    return nullptr;
  }
  length = known.size();
  met(e);
  return &e->canonical;
}

bool ElementMemo::Cursor::knows_nothing() const {
  return !started_ && memo_.first_of(key_) == nullptr;
}

bool ElementMemo::Cursor::remembers(std::string_view raw) const {
  return memo_.lookup(raw, text_hash(raw)) != nullptr;
}

const std::string* ElementMemo::Cursor::find(std::string_view raw) {
  started_ = true;
  Entry* e = memo_.lookup(raw, text_hash(raw));
  if (e == nullptr) return nullptr;
  met(e);
  return &e->canonical;
}

ElementMemo::Prepared ElementMemo::prepare(std::string_view raw, std::string canonical) {
  std::string source = raw == canonical ? std::string() : std::string(raw);
  return Prepared{text_hash(raw), std::move(source), std::move(canonical)};
}

void ElementMemo::reserve(size_t more) {
  size_t wanted = std::bit_ceil((entries_.size() + more) * 2 + 1);
  if (wanted <= slots_.size()) return;
  entries_.reserve(std::max(entries_.size() + more, 2 * entries_.capacity()));
  slots_ = table_of(entries_, wanted, nullptr);
}

const std::string& ElementMemo::Cursor::keep(std::string_view raw, std::string canonical) {
  return keep(raw, prepare(raw, std::move(canonical)));
}

const std::string& ElementMemo::Cursor::keep(std::string_view raw, Prepared prepared) {
  started_ = true;
  Entry* e = memo_.lookup(raw, prepared.hash);
  if (e == nullptr) {
    memo_.entries_.push_back(std::make_unique<Entry>(
        Entry{std::move(prepared.source), std::move(prepared.canonical), prepared.hash, 0, nullptr}));
    e = memo_.entries_.back().get();
    memo_.insert(e);
  }
  met(e);
  return e->canonical;
}

ElementMemo::Cursor::~Cursor() {
  if (last_ != nullptr) last_->next = nullptr;
  for (auto& [k, e] : memo_.firsts_) {
    if (k == key_) {
      e = first_;
      return;
    }
  }
  memo_.firsts_.emplace_back(key_, first_);
}

void ElementMemo::end_round() {
  // Entries not met in this round go; no kept link may point at them.
  auto kept_entry = [&](const Entry* e) { return e != nullptr && e->round >= round_; };
  std::vector<std::unique_ptr<Entry>> kept;
  kept.reserve(entries_.size());
  for (auto& e : entries_) {
    if (kept_entry(e.get())) kept.push_back(std::move(e));
  }
  for (auto& e : kept) {
    if (!kept_entry(e->next)) e->next = nullptr;
  }
  std::erase_if(firsts_, [&](const auto& f) { return !kept_entry(f.second); });
  entries_.clear();
  // Kept entries stay where they are, so texts handed out stay valid.
  slots_ = table_of(kept, std::bit_ceil(kept.size() * 2 + 1), nullptr);
  entries_ = std::move(kept);
  ++round_;
}

void ElementMemo::clear() {
  firsts_.clear();
  slots_.clear();
  entries_.clear();
}

std::string CanonicalMember::value_text() const {
  if (memo_elements.empty()) return text;
  size_t size = 2 + memo_elements.size();
  for (std::string_view e : memo_elements) size += e.size();
  std::string out;
  out.reserve(size);
  out += '[';
  for (size_t i = 0; i < memo_elements.size(); ++i) {
    if (i > 0) out += ',';
    out += memo_elements[i];
  }
  out += ']';
  return out;
}

const CanonicalMember* CanonicalDocument::find(std::string_view key) const {
  auto it = std::lower_bound(members.begin(), members.end(), key,
                             [](const CanonicalMember& m, std::string_view k) { return m.key < k; });
  return it != members.end() && it->key == key ? &*it : nullptr;
}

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
      return ka == 11 ? a.get<int64_t>() == b.get<int64_t>() : a.get<uint64_t>() == b.get<uint64_t>();
    default:
      return a == b;
  }
}

}  // namespace pdv
