// A document in canonical form, read once, with its root members apart.
#ifndef PDV_JSON_CANONICAL_DOCUMENT_H_
#define PDV_JSON_CANONICAL_DOCUMENT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdv {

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
    return std::string_view(text).substr(elements[i].first, elements[i].second - elements[i].first);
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

}  // namespace pdv

#endif  // PDV_JSON_CANONICAL_DOCUMENT_H_
