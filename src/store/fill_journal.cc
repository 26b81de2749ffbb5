#include "store/fill_journal.h"

#include <string>

#include "store/schema.h"

namespace pdv {
namespace {

std::string journal_mode(Connection& conn) {
  Result<Statement> stmt = conn.prepare("PRAGMA journal_mode");
  if (!stmt.ok()) return std::string();
  Result<bool> row = stmt.value().step();
  return row.ok() && row.value() ? stmt.value().column_text(0) : std::string();
}

// Sets the journal mode without waiting on another connection: a switch
// that would wait is not made. True when the mode is "mode" afterwards.
bool switch_journal(Connection& conn, const std::string& mode) {
  Result<int64_t> timeout = conn.query_int64("PRAGMA busy_timeout");
  if (!timeout.ok() || !conn.exec("PRAGMA busy_timeout = 0").ok()) return false;
  (void)conn.exec("PRAGMA journal_mode = " + mode);
  (void)conn.exec("PRAGMA busy_timeout = " + std::to_string(timeout.value()));
  return journal_mode(conn) == mode;
}

}  // namespace

Result<bool> holds_fewer_rows(Connection& conn, size_t limit) {
  size_t left = limit;
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    Result<Statement> stmt =
        conn.prepare("SELECT COUNT(*) FROM (SELECT 1 FROM " + std::string(spec.table) + " LIMIT ?1)");
    if (!stmt.ok()) return stmt.error();
    Status bound = stmt.value().bind_int64(1, static_cast<int64_t>(left));
    if (!bound.ok()) return bound.error();
    Result<bool> row = stmt.value().step();
    if (!row.ok()) return row.error();
    size_t rows = row.value() ? static_cast<size_t>(stmt.value().column_int64(0)) : 0;
    if (rows >= left) return false;
    left -= rows;
  }
  return true;
}

FillJournal::FillJournal(Connection& conn, bool filling) : conn_(conn) {
  if (conn_.in_transaction()) return;
  if (journal_mode(conn_) == "delete") {
    // An earlier fill could not go back to WAL.
    (void)switch_journal(conn_, "wal");
  }
  if (filling) switched_ = switch_journal(conn_, "delete");
}

void FillJournal::end() {
  // When this fails the store stays in rollback mode, as safe, and the next
  // save tries again.
  if (switched_) (void)switch_journal(conn_, "wal");
  switched_ = false;
}

FillJournal::~FillJournal() { end(); }

}  // namespace pdv
