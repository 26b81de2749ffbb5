// How much business data the store holds: its products and sales together.
#ifndef PDV_STORE_BUSINESS_ROWS_H_
#define PDV_STORE_BUSINESS_ROWS_H_

#include <cstdint>

#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// The number of stored products plus the number of stored sales.
Result<int64_t> count_products_and_sales(Connection& conn);

}  // namespace pdv

#endif  // PDV_STORE_BUSINESS_ROWS_H_
