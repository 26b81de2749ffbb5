/*
 * Adds the two table counts in one SELECT, giving one sum.
 */
#include "store/business_rows.h"

namespace pdv {

Result<int64_t> count_products_and_sales(Connection& conn) {
  return conn.query_int64("SELECT (SELECT COUNT(*) FROM products) + (SELECT COUNT(*) FROM sales)");
}

}  // namespace pdv
