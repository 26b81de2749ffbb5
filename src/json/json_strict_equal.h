// Equality of JSON values that tells the kinds of numbers apart.
#ifndef PDV_JSON_JSON_STRICT_EQUAL_H_
#define PDV_JSON_JSON_STRICT_EQUAL_H_

#include "json/json.h"

namespace pdv {

// Equality of JSON values in which a non-negative integer, a negative
// integer and a float are three different kinds (20 and 20.0 differ);
// texts byte for byte, arrays in order, objects by members in any order.
bool json_strict_equal(const Json& a, const Json& b);

}  // namespace pdv

#endif  // PDV_JSON_JSON_STRICT_EQUAL_H_
