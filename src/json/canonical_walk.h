// Steps through canonical JSON text (as canonicalize_json writes it: compact,
// members sorted) member by member without building a tree.
#ifndef PDV_JSON_CANONICAL_WALK_H_
#define PDV_JSON_CANONICAL_WALK_H_

#include <cstddef>
#include <string_view>

namespace pdv {

// One past the closing quote of the JSON string whose opening quote is at
// "p" ("text".size() when it has none).
size_t json_string_end(std::string_view text, size_t p);

// The end of the canonical value that starts at "p" in "text": one past its
// closing quote or bracket, or the first "," "]" "}" after a bare value.
size_t canonical_value_end(std::string_view text, size_t p);

// The members of a canonical object text, in their (sorted) order.
class CanonicalMembers {
 public:
  explicit CanonicalMembers(std::string_view object) : text_(object), pos_(1) {}
  // The next member: its key as it stands between the quotes (escapes
  // kept) and its value text. False at the end, or when "object" is not an
  // object.
  bool next(std::string_view& key, std::string_view& value);

 private:
  std::string_view text_;
  size_t pos_;
};

// The elements of a canonical array text, in order.
class CanonicalElements {
 public:
  explicit CanonicalElements(std::string_view array) : text_(array), pos_(1) {}
  // The next element's text; false at the end, or when "array" is not an
  // array.
  bool next(std::string_view& element);

 private:
  std::string_view text_;
  size_t pos_;
};

}  // namespace pdv

#endif  // PDV_JSON_CANONICAL_WALK_H_
