/*
 * Orders an object's members by key without moving their text; equal keys keep input order, so
 * whoever drops duplicates can keep the last of each run.
 */
#include "json/canonical_members.h"

namespace pdv {

void sort_members(std::vector<WrittenMember>& members) {
  if (members.size() > 32) {
    std::stable_sort(
        members.begin(), members.end(),
        [](const WrittenMember& a, const WrittenMember& b) { return key_less(a.key, b.key); });
    return;
  }
  for (size_t i = 1; i < members.size(); ++i) {
    WrittenMember m = members[i];
    size_t j = i;
    for (; j > 0 && key_less(m.key, members[j - 1].key); --j) members[j] = members[j - 1];
    members[j] = m;
  }
}

}  // namespace pdv
