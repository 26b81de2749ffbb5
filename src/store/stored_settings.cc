/*
 * Reads the settings from the meta row keyed 'settings' and leaves the parsing to
 * json_of_first_row.
 */
#include "store/stored_settings.h"

#include "store/json_row.h"

namespace pdv {

Result<std::optional<Json>> stored_settings(Connection& conn) {
  Result<Statement> stmt = conn.prepare("SELECT value FROM meta WHERE key = 'settings'");
  if (!stmt.ok()) return stmt.error();
  return json_of_first_row(stmt.value());
}

}  // namespace pdv
