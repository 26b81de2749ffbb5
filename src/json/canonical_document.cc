/*
 * Rebuilds a member's text from its parts and finds members by key.
 */
#include "json/canonical_document.h"

#include <algorithm>

namespace pdv {

std::string CanonicalMember::value_text() const {
  if (memo_elements.empty()) return text;
  // Brackets plus one comma per element, one more than needed: 1 and 23 reserve 7 bytes for
  // "[1,23]".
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
  // Needs members sorted by key; an absent key stops at the next greater one.
  auto it =
      std::lower_bound(members.begin(), members.end(), key,
                       [](const CanonicalMember& m, std::string_view k) { return m.key < k; });
  return it != members.end() && it->key == key ? &*it : nullptr;
}

}  // namespace pdv
