// The members of an object being written in canonical form: their decoded
// keys, where each lies in the output, and their order.
#ifndef PDV_JSON_CANONICAL_MEMBERS_H_
#define PDV_JSON_CANONICAL_MEMBERS_H_

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace pdv {

// A decoded key: bytes of the input when the key had no escapes, else of
// the canonicalizer's own storage.
struct MemberKey {
  const char* data = nullptr;
  size_t size = 0;
  bool in_input = false;
  std::string_view view() const { return std::string_view(data, size); }
};

// Byte order of keys, and their equality; inline, as the sort of every
// object compares them.
inline bool key_less(const MemberKey& a, const MemberKey& b) {
  size_t n = std::min(a.size, b.size);
  int c = n == 0 ? 0 : std::memcmp(a.data, b.data, n);
  return c != 0 ? c < 0 : a.size < b.size;
}

inline bool key_equal(const MemberKey& a, const MemberKey& b) {
  return a.size == b.size && (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
}

// One member of an object being written: its decoded key and where its
// "key":value text lies in the output.
struct WrittenMember {
  MemberKey key;
  size_t begin;
  size_t end;
};

// Sorts by key keeping the order of equal keys: insertion sort for the
// small objects of a document, the library's merge sort for large ones.
void sort_members(std::vector<WrittenMember>& members);

}  // namespace pdv

#endif  // PDV_JSON_CANONICAL_MEMBERS_H_
