/*
 * Looks up one row by id in a table the caller names, either for its parsed data or for its mere
 * existence.
 */
#include "store/stored_record.h"

#include "store/json_row.h"

namespace pdv {

Result<std::optional<Json>> stored_record(Connection& conn, const std::string& table,
                                          const std::string& id) {
  // A bound parameter can stand for a value but not for a table name, so only the id is bound.
  Result<Statement> stmt = conn.prepare("SELECT data FROM " + table + " WHERE id = ?1");
  if (!stmt.ok()) return stmt.error();
  Status bound = stmt.value().bind_text(1, id);
  if (!bound.ok()) return bound.error();
  return json_of_first_row(stmt.value());
}

Result<bool> record_stored(Connection& conn, const std::string& table, const std::string& id) {
  Result<Statement> stmt = conn.prepare("SELECT 1 FROM " + table + " WHERE id = ?1");
  if (!stmt.ok()) return stmt.error();
  Status bound = stmt.value().bind_text(1, id);
  if (!bound.ok()) return bound.error();
  return stmt.value().step();
}

}  // namespace pdv
