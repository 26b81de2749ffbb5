/*
 * Compares two JSON values recursively, first by a kind number and then by content.
 */
#include "json/json_strict_equal.h"

#include <cstdint>

namespace pdv {
namespace {

// The unsigned test comes first because is_number_integer also holds for unsigned values. A 5
// stored signed and a 5 stored unsigned both give 10.
int kind_of(const Json& v) {
  if (v.is_number_unsigned()) return 10;
  if (v.is_number_integer()) return v.get<int64_t>() < 0 ? 11 : 10;
  if (v.is_number_float()) return 12;
  return static_cast<int>(v.type());
}

}  // namespace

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
      // Keys are unique, so equal sizes and every key of "a" found in "b" mean the same key set.
      for (auto it = a.begin(); it != a.end(); ++it) {
        auto found = b.find(it.key());
        if (found == b.end() || !json_strict_equal(it.value(), *found)) return false;
      }
      return true;
    case Json::value_t::number_float:
      return a.get<double>() == b.get<double>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      // Kind 10 may pair signed with unsigned storage; as uint64_t both keep their value, even
      // above the int64_t range.
      return ka == 11 ? a.get<int64_t>() == b.get<int64_t>()
                      : a.get<uint64_t>() == b.get<uint64_t>();
    default:
      return a == b;
  }
}

}  // namespace pdv
