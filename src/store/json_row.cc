/*
 * Turns a stepped statement's first column into an optional JSON value, keeping store failures
 * apart from absent or unreadable text.
 */
#include "store/json_row.h"

#include <utility>

namespace pdv {

Result<std::optional<Json>> json_of_first_row(Statement& stmt) {
  Result<bool> row = stmt.step();
  if (!row.ok()) return row.error();
  if (!row.value()) return std::optional<Json>();
  Result<Json> parsed = parse_json(stmt.column_text(0));
  if (!parsed.ok()) return std::optional<Json>();
  return std::optional<Json>(std::move(parsed).value());
}

}  // namespace pdv
