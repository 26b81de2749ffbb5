// The wipe, the replace-all, transactions and column values.
#include <cmath>
#include <limits>
#include <string>

#include "store/db_state.h"
#include "store/document.h"
#include "store/save_parts.h"
#include "store/store_damage.h"

namespace pdv {

Status allow_all(const std::string&, const std::optional<Json>&, const std::optional<Json>&) {
  return Status::Ok();
}

namespace {

Status run_between(Connection& conn, const char* begin, const std::function<Status()>& body) {
  Status begun = conn.exec(begin);
  if (!begun.ok()) return begun;
  Status done = body();
  if (done.ok()) done = conn.exec("COMMIT");
  if (!done.ok()) {
    Status ignored = conn.exec("ROLLBACK");
    (void)ignored;
  }
  return done;
}

}  // namespace

Status in_transaction(Connection& conn, const std::function<Status()>& body) {
  // The write lock is taken at the start, waiting as long as the busy
  // timeout for another connection's write to end: a transaction that
  // read first and wrote later would fail at once against a writer that
  // committed in between.
  return run_between(conn, "BEGIN IMMEDIATE", body);
}

Status in_read_transaction(Connection& conn, const std::function<Status()>& body) {
  return run_between(conn, "BEGIN DEFERRED", body);
}

Status db_readable(Db& db) {
  std::optional<std::string> damage = db.damage();
  if (damage && store_damage_confirmed(db)) return Error::StoreDamage(*damage);
  return db.with([](Connection& conn) -> Status {
    Result<std::string> doc = read_document(conn);
    if (!doc.ok()) return doc.error();
    return Status::Ok();
  });
}

StoreReach store_reach(Db& db) {
  // Damage met by a save or a read while the program runs: SQLite's cache
  // may still hand back the rows, but the file is not sound. The mark
  // counts once a check of the file confirms it.
  if (db.damage() && store_damage_confirmed(db)) return StoreReach::kDamaged;
  Result<StoreReach> reach = db.with([](Connection& conn) -> Result<StoreReach> {
    Result<std::string> doc = read_document(conn);
    if (doc.ok()) return StoreReach::kReadable;
    return conn.last_error_is_unreachable() ? StoreReach::kUnreachable : StoreReach::kDamaged;
  });
  // No connection: set-up found the file damaged (noted above) or failed.
  return reach.ok() ? reach.value() : StoreReach::kUnreachable;
}

Status wipe_tables(Connection& conn) {
  std::string sql;
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    for (const LineTableSpec& line : spec.line_tables) {
      sql += "DELETE FROM " + std::string(line.table) + ";";
    }
    sql += "DELETE FROM " + std::string(spec.table) + ";";
  }
  sql += "DELETE FROM meta;DELETE FROM user_secrets;DELETE FROM recovery_key;";
  Status wiped = conn.exec(sql);
  // A page that loaded the data before the wipe must not store it again.
  if (!wiped.ok()) return wiped;
  return bump_revision(conn);
}

Status wipe_store(Connection& conn) {
  return in_transaction(conn, [&] { return wipe_tables(conn); });
}

Status replace_document(Db& db, const std::optional<std::string>& text) {
  return db.with([&](Connection& conn) {
    return in_transaction(conn, [&]() -> Status {
      Status wiped = wipe_tables(conn);
      if (!wiped.ok()) return wiped;
      if (!text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
        return Status::Ok();
      }
      return write_document_body(conn, *text, allow_all, CheckReads::kKindsOnly);
    });
  });
}

SqlValue json_to_sql_value(const Json* value, ColumnKind kind) {
  if (value == nullptr) return SqlValue();
  switch (kind) {
    case ColumnKind::kText:
      if (value->is_string()) return value->get<std::string>();
      return SqlValue();
    case ColumnKind::kNumber:
      if (value->is_number_integer() && !value->is_number_unsigned()) {
        return value->get<int64_t>();
      }
      if (value->is_number_unsigned()) {
        uint64_t u = value->get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
          return static_cast<int64_t>(u);
        }
        return static_cast<double>(u);
      }
      if (value->is_number_float()) return value->get<double>();
      return SqlValue();
    case ColumnKind::kBool:
      if (value->is_boolean()) return static_cast<int64_t>(value->get<bool>() ? 1 : 0);
      return SqlValue();
  }
  return SqlValue();
}

std::string sql_placeholders(int first, int count) {
  std::string out;
  for (int n = first; n < first + count; ++n) {
    if (n > first) out += ", ";
    out += "?" + std::to_string(n);
  }
  return out;
}

}  // namespace pdv
