/*
 * Steps a query to its end, collecting column 0 of each row; an error midway drops the texts
 * gathered so far.
 */
#include "store/text_column.h"

namespace pdv {

Result<std::vector<std::string>> first_column_texts(Connection& conn, const std::string& sql) {
  Result<Statement> stmt = conn.prepare(sql);
  if (!stmt.ok()) return stmt.error();
  std::vector<std::string> texts;
  for (;;) {
    Result<bool> row = stmt.value().step();
    if (!row.ok()) return row.error();
    if (!row.value()) return texts;
    texts.push_back(stmt.value().column_text(0));
  }
}

}  // namespace pdv
