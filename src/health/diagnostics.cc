/*
 * Gathers a health report for administrators and managers: folder, sizes, automatic backups,
 * database check and engine version. Role, folders and database facts must all succeed, or the
 * first error replaces the whole report. File sizes and the engine version are softer: a size that
 * cannot be read counts as 0 and a missing version becomes null.
 */
#include "health/diagnostics.h"

#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "auth/session.h"
#include "backup/backup_files.h"
#include "platform/platform.h"
#include "store/database.h"
#include "store/db_checks.h"
#include "store/db_state.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

struct DbFacts {
  std::string integrity;
  int64_t schema = 0;
};

// The check's findings are returned as text and shown in the report; only a check that could not
// run is an error here.
Result<DbFacts> db_facts(Connection& conn) {
  Result<std::string> integrity = quick_check(conn);
  if (!integrity.ok()) return integrity.error();
  Result<int64_t> schema = schema_version(conn);
  if (!schema.ok()) return schema.error();
  return DbFacts{integrity.value(), schema.value()};
}

uint64_t size_or_zero(const fs::path& path) {
  std::error_code ec;
  uintmax_t size = fs::file_size(path, ec);
  // On failure file_size returns the largest possible value, so the error code must decide, or a
  // missing file would swell the total.
  return ec ? 0 : static_cast<uint64_t>(size);
}

}  // namespace

Result<Json> diagnostics(Platform& app, Db& db, AuthState& auth, std::string_view version) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin, kRoleManager});
  if (!user.ok()) return user.error();
  Result<fs::path> dir = app.data_dir();
  if (!dir.ok()) return dir.error();
  Result<fs::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  std::vector<AutoBackupFile> autos = list_auto_backups(backups.value() / kAutoBackupFolder);
  // Both facts are read in one call, on the same connection.
  Result<DbFacts> facts = db.with([](Connection& c) { return db_facts(c); });
  if (!facts.ok()) return facts.error();

  std::optional<std::string> engine = app.engine_version();
  fs::path db_file = dir.value() / kDatabaseFileName;
  // In write-ahead mode recent changes can sit in the log, so it counts as well. With a database
  // of 8192 bytes and no log the total is 8192.
  uint64_t bytes = size_or_zero(db_file) + size_or_zero(fs::path(db_file.string() + "-wal"));
  return Json{{"version", std::string(version)},
              {"dataDir", dir.value().string()},
              {"dbBytes", bytes},
              {"autoBackups", autos.size()},
              {"lastAutoBackupAt", autos.empty() ? Json() : Json(autos.front().ts)},
              {"integrity", facts.value().integrity},
              {"schemaVersion", facts.value().schema},
              {"engine", engine ? Json(*engine) : Json(nullptr)}};
}

}  // namespace pdv
