// Canonical JSON text straight from untrusted text, without building a tree,
// and the strict equality of JSON values by number kind.
#ifndef PDV_UTIL_CANONICAL_JSON_H_
#define PDV_UTIL_CANONICAL_JSON_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace pdv {

// The canonical text of "text": exactly canonical_text(parse_json(text)),
// compact, members in ascending byte order of their keys (the last of
// duplicate keys wins), numbers kept in their kind. Fails with
// "JSON inválido: ..." on a syntax error, invalid UTF-8 or nesting deeper
// than "max_depth".
Result<std::string> canonicalize_json(std::string_view text, int max_depth = kMaxJsonDepth);

// One root member of a document in canonical form.
struct CanonicalMember {
  std::string key;
  // The canonical text of the value.
  std::string text;
  bool is_array = false;
  // For an array: where each element's canonical text lies in "text".
  std::vector<std::pair<size_t, size_t>> elements;

  std::string_view element(size_t i) const {
    return std::string_view(text).substr(elements[i].first,
                                         elements[i].second - elements[i].first);
  }
};

// A whole document read once: the root's kind and, for an object root, its
// members in ascending key order.
struct CanonicalDocument {
  bool root_is_object = false;
  std::vector<CanonicalMember> members;

  const CanonicalMember* find(std::string_view key) const;
};

// Reads "text" like canonicalize_json, keeping the root members apart.
Result<CanonicalDocument> canonicalize_document(std::string_view text,
                                                int max_depth = kMaxJsonDepth);

// The text of the member "key" of the canonical object text "object" when
// that member is a JSON string; none otherwise. Reads only as far as the
// sorted members need.
std::optional<std::string> canonical_string_member(std::string_view object,
                                                   std::string_view key);

// Equality of JSON values in which a non-negative integer, a negative
// integer and a float are three different kinds (20 and 20.0 differ);
// texts byte for byte, arrays in order, objects by members in any order.
bool json_strict_equal(const Json& a, const Json& b);

}  // namespace pdv

#endif  // PDV_UTIL_CANONICAL_JSON_H_
