#include "store/stored_settings.h"

#include <utility>

namespace pdv {

Result<std::optional<Json>> stored_settings(Connection& conn) {
  Result<Statement> stmt = conn.prepare("SELECT value FROM meta WHERE key = 'settings'");
  if (!stmt.ok()) return stmt.error();
  Result<bool> row = stmt.value().step();
  if (!row.ok()) return row.error();
  if (!row.value()) return std::optional<Json>();
  Result<Json> parsed = parse_json(stmt.value().column_text(0));
  if (!parsed.ok()) return std::optional<Json>();
  return std::optional<Json>(std::move(parsed).value());
}

}  // namespace pdv
