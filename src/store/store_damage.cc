/*
 * Turns a failure that SQLite marked as damage into a note on the database plus a reworded error,
 * and later checks the file through a second connection, which either upholds that note or clears
 * it.
 */
#include "store/store_damage.h"

#include <memory>
#include <string>

#include "store/database.h"
#include "store/db_checks.h"
#include "store/db_state.h"

namespace pdv {

Error noted_damage(Db& db, const Error& error, std::string_view sentence) {
  if (!error.is_store_damage()) return error;
  db.note_damage(error.text());
  return Error::Reworded(error, std::string(sentence) + ": " + error.text());
}

bool store_damage_confirmed(Db& db) {
  if (!db.damage()) return false;
  if (!db.has_connection()) return true;
  Result<bool> damaged = db.with([](Connection& conn) -> Result<bool> {
    Result<std::unique_ptr<Connection>> probe = Connection::open_existing(conn.path(), kBusyTimeoutMs);
    if (!probe.ok()) {
      if (probe.error().is_store_damage()) return true;
      return probe.error();
    }
    Result<std::string> found = quick_check(*probe.value());
    if (!found.ok()) {
      if (found.error().is_store_damage()) return true;
      return found.error();
    }
    return found.value() != "ok";
  });
  // A lock or a failed open gives false here but leaves the note in place, so a later call checks
  // again.
  if (!damaged.ok()) return false;
  if (!damaged.value()) db.forget_noted_damage();
  return damaged.value();
}

}  // namespace pdv
