/*
 * Counts operators with single queries run directly on the tables.
 */
#include "store/operator_counts.h"

namespace pdv {

Result<int64_t> count_users(Connection& conn) {
  return conn.query_int64("SELECT COUNT(*) FROM users");
}

Result<int64_t> count_admins_with_pin(Connection& conn) {
  // An administrator without a user_secrets row drops out of the join.
  return conn.query_int64(
      "SELECT COUNT(*) FROM users u JOIN user_secrets s ON s.id = u.id WHERE u.role = 'admin'");
}

}  // namespace pdv
