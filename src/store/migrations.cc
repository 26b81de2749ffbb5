#include "store/migrations.h"

#include <string>

#include "store/schema.h"
#include "store/sqlite.h"

namespace pdv {
namespace {

bool is_blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

}  // namespace

Status run_version_steps(Connection& conn, const std::filesystem::path& backups_dir) {
  Result<int64_t> version = conn.query_int64("PRAGMA user_version");
  if (!version.ok()) return version.error();
  int64_t v = version.value();
  if (v >= SCHEMA_VERSION) return Status::Ok();
  if (v <= 0) {
    Status legacy = migrate_legacy_kv(conn, backups_dir);
    if (!legacy.ok()) return legacy;
    Status set = conn.exec("PRAGMA user_version = 1");
    if (!set.ok()) return set;
  }
  Status pins = migrate_pins_to_user_secrets(conn);
  if (!pins.ok()) return pins;
  return conn.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
}

Status migrate_legacy_kv(Connection& conn, const std::filesystem::path& backups_dir) {
  Result<Statement> stmt = conn.prepare("SELECT value FROM kv WHERE key = 'main'");
  if (!stmt.ok()) return stmt.error();
  Result<bool> row = stmt.value().step();
  if (!row.ok()) return row.error();
  if (!row.value()) return Status::Ok();
  if (is_blank(stmt.value().column_text(0))) return Status::Ok();
  // TODO(store): move the legacy document into the tables.
  return Error::Internal("migração do documento antigo indisponível nesta versão");
}

Status migrate_pins_to_user_secrets(Connection& conn) {
  Result<int64_t> rows = conn.query_int64("SELECT COUNT(*) FROM users");
  if (!rows.ok()) return rows.error();
  if (rows.value() == 0) return Status::Ok();
  // TODO(store): hash the PINs found in the operator rows.
  return Error::Internal("migração de PINs indisponível nesta versão");
}

}  // namespace pdv
