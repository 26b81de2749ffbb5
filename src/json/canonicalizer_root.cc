// The root of a document: its members one by one, the elements of its
// arrays through the memo (on every core for a long run of new ones), and
// the record an error lies in.
#include <algorithm>
#include <atomic>

#include "json/canonical_walk.h"
#include "json/canonicalizer.h"
#include "json/word_scan.h"
#include "util/parallel.h"
#include "util/utf8.h"

namespace pdv {

// The cursor must be on the opening brace. With a memo, array elements go to memo_elements;
// without one, the array is written to "text" and "elements" gets their spans. On failure "doc"
// keeps the members read so far, so it must not be used.
bool Canonicalizer::root_object(CanonicalDocument& doc, ElementMemo* memo) {
  if (open_empty('}')) return true;
  for (;;) {
    CanonicalMember m;
    MemberKey key;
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
  // The sort has to be stable: the loop below takes the last of equal keys, which is the last one
  // read only while input order is kept among them.
  std::stable_sort(
      doc.members.begin(), doc.members.end(),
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

bool Canonicalizer::text_object(Json& out) {
  skip_ws();
  if (peek() != '{') return false;
  out = Json::object();
  if (open_empty('}')) return true;
  for (;;) {
    MemberKey key;
    if (!member_key(key)) return false;
    skip_ws();
    if (peek() != '"') return false;
    size_t start = pos_ + 1;
    bool plain = false;
    if (!string(decoded_, plain)) return false;
    std::string value = plain ? std::string(in_.data() + start, pos_ - 1 - start) : decoded_;
    // Assigning through the key overwrites an earlier duplicate, so the last one wins. The key's
    // view is still good after the value was decoded, because it does not point into decoded_.
    out[std::string(key.view())] = std::move(value);
    bool more = false;
    if (!separator('}', more)) return false;
    if (!more) return true;
  }
}

// Tries the cheapest way first for each element: the one the cursor expects, then a lookup by its
// delimited text, then a run of unknown elements, and last a full read of this one. Each way
// leaves the cursor just past what it took, where separator() goes on.
bool Canonicalizer::memo_array(CanonicalMember& m, ElementMemo& memo) {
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
      // Each earlier element has added one entry to memo_elements, so its size is this element's
      // index.
      start_element(start, m.memo_elements.size());
      if (!value(element, kDepth, nullptr)) return false;
      reading_element_ = false;
      m.memo_elements.emplace_back(
          cursor.keep(in_.substr(start, pos_ - start), std::move(element)));
    }
    bool more = false;
    if (!separator(']', more)) return false;
    if (!more) return true;
  }
}

bool Canonicalizer::unknown_run(CanonicalMember& m, ElementMemo& memo, ElementMemo::Cursor& cursor,
                                size_t start, bool fresh) {
  if (start < no_run_before_) return false;
  Spans spans;
  size_t p = start;
  for (;;) {
    size_t end = composite_end(p);
    if (end == std::string_view::npos) break;
    // The first element is not looked up again, since memo_array() has just failed to find it.
    if (!fresh && !spans.empty() && cursor.remembers(in_.substr(p, end - p))) break;
    spans.emplace_back(p, end);
    size_t next = skip_ws_from(end);
    if (next >= in_.size() || in_[next] != ',') break;
    p = skip_ws_from(next + 1);
  }
  // Keeps short runs from being scanned over and over. If ten unknown elements are found, too few
  // for a run, the calls for the other nine start before this mark and return at once. When
  // nothing could be delimited, only this start is ruled out.
  no_run_before_ = spans.empty() ? start + 1 : spans.back().second;
  if (spans.size() < kFewElements || !read_and_keep(m, memo, cursor, spans)) return false;
  pos_ = spans.back().second;
  return true;
}

bool Canonicalizer::read_and_keep(CanonicalMember& m, ElementMemo& memo,
                                  ElementMemo::Cursor& cursor, const Spans& spans) {
  constexpr int kDepth = 2;
  std::vector<ElementMemo::Prepared> made(spans.size());
  std::atomic<bool> failed{false};
  auto raw_of = [&](size_t i) {
    return in_.substr(spans[i].first, spans[i].second - spans[i].first);
  };
  parallel_ranges(spans.size(), 256, [&](size_t begin, size_t end) {
    // Each range has its own reader, because reading changes the buffers, the error and the
    // remembered floats. It gets the whole input, so the spans' offsets hold unchanged.
    Canonicalizer reader(in_, max_depth_);
    std::string text;
    for (size_t i = begin; i < end && !failed.load(std::memory_order_relaxed); ++i) {
      reader.pos_ = spans[i].first;
      text.clear();
      // The bracket scan treats both kinds alike and would delimit [1} as an element; the real
      // read refuses it here. It must also end exactly where the scan did.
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
  // Growing at least twofold keeps many runs in one array from reallocating each time: with
  // capacity 3000 and 3500 needed, 6000 are reserved.
  if (needed > m.memo_elements.capacity()) {
    m.memo_elements.reserve(std::max(needed, 2 * m.memo_elements.capacity()));
  }
  for (size_t i = 0; i < spans.size(); ++i) {
    m.memo_elements.emplace_back(cursor.keep(raw_of(i), std::move(made[i])));
  }
  return true;
}

size_t Canonicalizer::composite_end(size_t p) const {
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
        // A backslash takes the next byte with it, so an escaped quote does not end the string.
        // Brackets inside strings are never counted.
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

void Canonicalizer::start_element(size_t start, size_t index) {
  element_start_ = start;
  element_index_ = index;
  reading_element_ = true;
}

bool Canonicalizer::name_record(std::string_view key) {
  if (!reading_element_ || error_.empty()) return false;
  // The record is counted from 1, so index 2 is shown as 3. The id is added as JSON text, a string
  // with its quotes.
  error_ += " (registro " + std::to_string(element_index_ + 1) + " de " + std::string(key);
  std::optional<std::string> id = record_id(element_start_);
  if (id) error_ += ", id " + *id;
  error_ += ")";
  return false;
}

std::optional<std::string> Canonicalizer::record_id(size_t p) const {
  constexpr size_t kLongestId = 64;
  if (p >= in_.size() || in_[p] != '{') return std::nullopt;
  int depth = 0;
  bool key_next = false;
  while (p < in_.size()) {
    char c = in_[p];
    if (c == '"') {
      size_t end = json_string_end(in_, p);
      // Only a key of the record itself counts: in {"x":"id","y":{"id":1},"id":7} the first "id"
      // is a value and the second lies at depth 2, so the result is 7.
      if (depth == 1 && key_next && in_.substr(p, end - p) == "\"id\"") {
        size_t v = skip_ws_from(end);
        if (v >= in_.size() || in_[v] != ':') return std::nullopt;
        v = skip_ws_from(v + 1);
        std::string_view text = in_.substr(v, canonical_value_end(in_, v) - v);
        // The text goes into an error message, so it must be valid UTF-8 and at most 64 bytes,
        // quotes included; otherwise the record is named by its number alone.
        bool plain = text.size() <= kLongestId && text.find('\\') == std::string_view::npos &&
                     valid_utf8(text) && !text.empty() &&
                     (text[0] == '"' || text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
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

}  // namespace pdv
