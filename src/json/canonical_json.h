// Canonical JSON text straight from untrusted text, without building a tree,
// and the strict equality of JSON values by number kind.
#ifndef PDV_JSON_CANONICAL_JSON_H_
#define PDV_JSON_CANONICAL_JSON_H_

#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

// The canonical text of "text": exactly canonical_text(parse_json(text)),
// compact, members in ascending byte order of their keys (the last of
// duplicate keys wins), numbers kept in their kind. Fails with
// "JSON inválido: ..." on a syntax error, invalid UTF-8 or nesting deeper
// than "max_depth".
Result<std::string> canonicalize_json(std::string_view text, int max_depth = kMaxJsonDepth);

// Remembers the canonical text of root-array elements by their exact
// source text, so that an element sent again byte for byte is not read a
// second time. The canonical form is a function of the source text alone,
// so what it remembers never goes stale. It keeps what was used since the
// previous round and forgets the rest at the end of each round.
class ElementMemo {
  struct Entry;

 public:
  ElementMemo();
  ~ElementMemo();
  ElementMemo(const ElementMemo&) = delete;
  ElementMemo& operator=(const ElementMemo&) = delete;

  // What keep needs of an element, worked out away from the memo: its
  // source's hash and, when it differs from the canonical text, its copy.
  struct Prepared {
    uint64_t hash = 0;
    std::string source;
    std::string canonical;
  };
  static Prepared prepare(std::string_view raw, std::string canonical);
  // Makes room for "more" elements at once.
  void reserve(size_t more);

  // Goes through the elements of one root array in order. Elements usually
  // come in the order of the previous round, so the one that followed last
  // time is tried first, by comparing bytes; the table comes second.
  class Cursor {
   public:
    // The canonical text of the element at the start of "rest" when it is
    // the one expected next; "length" receives its source length.
    const std::string* expected(std::string_view rest, size_t& length);
    // The canonical text remembered for the source text "raw", if any.
    const std::string* find(std::string_view raw);
    // Whether the memo knows "raw", without meeting it.
    bool remembers(std::string_view raw) const;
    // Whether nothing of this array was read before (and nothing of it is
    // met yet in this round).
    bool knows_nothing() const;
    // Remembers "canonical" for "raw"; returns the kept copy.
    const std::string& keep(std::string_view raw, std::string canonical);
    // As keep, with what "prepare" made of them, on any thread, beforehand.
    const std::string& keep(std::string_view raw, Prepared prepared);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

   private:
    friend class ElementMemo;
    Cursor(ElementMemo& memo, std::string_view key) : memo_(memo), key_(key) {}
    void met(Entry* e);
    ElementMemo& memo_;
    std::string key_;
    Entry* last_ = nullptr;
    Entry* first_ = nullptr;
    bool started_ = false;
  };

  Cursor array(std::string_view key) { return Cursor(*this, key); }
  // Forgets every element not met since the last round.
  void end_round();
  // Forgets everything.
  void clear();
  size_t size() const { return entries_.size(); }

 private:
  Entry* lookup(std::string_view raw, uint64_t hash) const;
  void insert(Entry* entry);
  static void file(std::vector<Entry*>& table, Entry* entry);
  static std::vector<Entry*> table_of(const std::vector<std::unique_ptr<Entry>>& entries, size_t slots,
                                      const Entry* except);
  Entry* first_of(std::string_view key) const;

  // Open addressing over the entries, a power of two in size.
  std::vector<Entry*> slots_;
  std::vector<std::unique_ptr<Entry>> entries_;
  // Each array's first element in the last round it was read.
  std::vector<std::pair<std::string, Entry*>> firsts_;
  uint64_t round_ = 1;
};

// One root member of a document in canonical form.
struct CanonicalMember {
  std::string key;
  bool is_array = false;
  // The canonical text of the value; empty for an array read with a memo,
  // whose elements then live in the memo (see value_text).
  std::string text;
  // For an array: where each element's canonical text lies in "text", or
  // the element texts themselves when read with a memo.
  std::vector<std::pair<size_t, size_t>> elements;
  std::vector<std::string_view> memo_elements;

  size_t element_count() const { return is_array ? elements.size() + memo_elements.size() : 0; }
  std::string_view element(size_t i) const {
    if (!memo_elements.empty()) return memo_elements[i];
    return std::string_view(text).substr(elements[i].first,
                                         elements[i].second - elements[i].first);
  }
  // The canonical text of the whole value.
  std::string value_text() const;
};

// A whole document read once: the root's kind and, for an object root, its
// members in ascending key order.
struct CanonicalDocument {
  bool root_is_object = false;
  std::vector<CanonicalMember> members;

  const CanonicalMember* find(std::string_view key) const;
};

// Reads "text" like canonicalize_json, keeping the root members apart. With
// a memo, the elements of root arrays are looked up in it and remembered;
// they stay valid until the memo's next round ends.
Result<CanonicalDocument> canonicalize_document(std::string_view text,
                                                int max_depth = kMaxJsonDepth,
                                                ElementMemo* memo = nullptr);

// The text of the member "key" of the canonical object text "object" when
// that member is a JSON string; none otherwise. Reads only as far as the
// sorted members need.
std::optional<std::string> canonical_string_member(std::string_view object,
                                                   std::string_view key);

// Reads a JSON object whose members are all texts (the arguments of most
// commands, a whole document among them) much faster than parse_json, with
// the same result. None for any other text, valid or not: the caller then
// uses parse_json, which also gives the error.
std::optional<Json> parse_text_object(std::string_view text);

// Equality of JSON values in which a non-negative integer, a negative
// integer and a float are three different kinds (20 and 20.0 differ);
// texts byte for byte, arrays in order, objects by members in any order.
bool json_strict_equal(const Json& a, const Json& b);

}  // namespace pdv

#endif  // PDV_JSON_CANONICAL_JSON_H_
