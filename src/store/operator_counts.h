// How many operators the store holds, and how many administrators can sign in.
#ifndef PDV_STORE_OPERATOR_COUNTS_H_
#define PDV_STORE_OPERATOR_COUNTS_H_

#include <cstdint>

#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// The number of stored operators.
Result<int64_t> count_users(Connection& conn);

// The number of stored administrators that have a PIN.
Result<int64_t> count_admins_with_pin(Connection& conn);

}  // namespace pdv

#endif  // PDV_STORE_OPERATOR_COUNTS_H_
