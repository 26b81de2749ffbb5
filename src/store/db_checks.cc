#include "store/db_checks.h"

#include "store/sqlite.h"

namespace pdv {

Result<std::string> quick_check(Connection& conn) {
  Result<Statement> stmt = conn.prepare("PRAGMA quick_check");
  if (!stmt.ok()) return stmt.error();
  Result<bool> row = stmt.value().step();
  if (!row.ok()) return row.error();
  if (!row.value()) return std::string();
  return stmt.value().column_text(0);
}

Result<int64_t> schema_version(Connection& conn) { return conn.query_int64("PRAGMA user_version"); }

}  // namespace pdv
