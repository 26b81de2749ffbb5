/*
 * Keeps PIN hashes in user_secrets and one recovery key hash in recovery_key. Functions taking a
 * Connection work on one the caller already holds, while those taking a Db get theirs through its
 * with call, so store_pin_hash can also run as one step of a larger transaction.
 */
#include "store/user_secrets.h"

#include "store/db_state.h"
#include "store/document.h"
#include "store/sqlite.h"
#include "store/text_column.h"

namespace pdv {
namespace {

// The text of the first column of the first row of "sql" run with "arg"
// bound to ?1 (when given), or none without a row.
Result<std::optional<std::string>> query_text(Connection& conn, const std::string& sql,
                                              const std::string* arg) {
  Result<Statement> stmt = conn.prepare(sql);
  if (!stmt.ok()) return stmt.error();
  // The recovery key query has no parameter and passes null, so nothing is bound for it.
  if (arg != nullptr) {
    Status bound = stmt.value().bind_text(1, *arg);
    if (!bound.ok()) return bound.error();
  }
  Result<bool> row = stmt.value().step();
  if (!row.ok()) return row.error();
  // A missing row is a success holding an empty optional, which callers can tell from an error.
  if (!row.value()) return std::optional<std::string>();
  return std::optional<std::string>(stmt.value().column_text(0));
}

}  // namespace

Result<std::optional<std::string>> user_pin_hash(Connection& conn, const std::string& id) {
  return query_text(conn, "SELECT pin_hash FROM user_secrets WHERE id = ?1", &id);
}

Result<std::optional<std::string>> db_user_pin_hash(Db& db, const std::string& id) {
  return db.with([&](Connection& conn) { return user_pin_hash(conn, id); });
}

Status store_pin_hash(Connection& conn, const std::string& id, const std::string& hash) {
  Result<Statement> stmt =
      conn.prepare("INSERT OR REPLACE INTO user_secrets (id, pin_hash) VALUES (?1, ?2)");
  if (!stmt.ok()) return stmt.error();
  Status s = stmt.value().bind_text(1, id);
  // Each step runs only if the one before succeeded, so a failed bind never reaches run and its
  // error is returned.
  if (s.ok()) s = stmt.value().bind_text(2, hash);
  if (s.ok()) s = stmt.value().run();
  return s;
}

Result<std::vector<std::pair<std::string, std::string>>> user_rows(Connection& conn) {
  std::vector<std::pair<std::string, std::string>> rows;
  // Without an ORDER BY the rows come in no promised order, unlike those of stored_user_texts.
  Result<Statement> stmt = conn.prepare("SELECT id, data FROM users");
  if (!stmt.ok()) return stmt.error();
  for (;;) {
    Result<bool> row = stmt.value().step();
    if (!row.ok()) return row.error();
    if (!row.value()) return rows;
    rows.emplace_back(stmt.value().column_text(0), stmt.value().column_text(1));
  }
}

Result<std::vector<std::string>> user_ids_with_pin(Connection& conn) {
  return first_column_texts(conn, "SELECT id FROM user_secrets");
}

Result<std::optional<std::string>> db_recovery_key_hash(Db& db) {
  return db.with([&](Connection& conn) {
    return query_text(conn, "SELECT key_hash FROM recovery_key WHERE id = 1", nullptr);
  });
}

Status db_store_recovery_key_hash(Db& db, const std::string& hash) {
  return db.with([&](Connection& conn) -> Status {
    // The id is fixed at 1, the same one db_recovery_key_hash reads.
    Result<Statement> stmt =
        conn.prepare("INSERT OR REPLACE INTO recovery_key (id, key_hash) VALUES (1, ?1)");
    if (!stmt.ok()) return stmt.error();
    Status s = stmt.value().bind_text(1, hash);
    if (s.ok()) s = stmt.value().run();
    return s;
  });
}

Status store_pin_and_consume_recovery_key(Db& db, const std::string& id,
                                          const std::string& hash) {
  return db.with([&](Connection& conn) {
    return in_transaction(conn, [&]() -> Status {
      Status stored = store_pin_hash(conn, id, hash);
      // Leaving here skips the DELETE, so the recovery key is not used up when the PIN hash was
      // not stored.
      if (!stored.ok()) return stored;
      // Deleting from an empty table succeeds too, so an ok result does not show that a key
      // existed.
      return conn.exec("DELETE FROM recovery_key");
    });
  });
}

}  // namespace pdv
