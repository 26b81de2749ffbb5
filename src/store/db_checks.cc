#include "store/db_checks.h"

#include "store/sqlite.h"

namespace pdv {

Result<std::string> quick_check(Connection& conn) {
  Result<Statement> stmt = conn.prepare("PRAGMA quick_check");
  if (!stmt.ok()) return stmt.error();
  Result<bool> row = stmt.value().step();
  if (!row.ok()) return row.error();
  // No row gives an empty text, which check_sound counts as a failure, since only "ok" passes.
  if (!row.value()) return std::string();
  return stmt.value().column_text(0);
}

Status check_sound(Connection& conn) {
  Result<std::string> found = quick_check(conn);
  if (!found.ok()) return found.error();
  if (found.value() == "ok") return Status::Ok();
  std::string text = found.value();
  // The search can resume at the same index because "; " holds no newline: "a\nb" becomes "a; b".
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
    text.replace(at, 1, "; ");
  }
  return Error::Internal(text);
}

Result<int64_t> schema_version(Connection& conn) { return conn.query_int64("PRAGMA user_version"); }

}  // namespace pdv
