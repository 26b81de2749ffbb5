#include "backup/restore_recover.h"

#include <filesystem>
#include <system_error>

#include "auth/session.h"
#include "backup/backup_files.h"
#include "backup/restore_safety_copy.h"
#include "store/database.h"
#include "store/db_state.h"
#include "store/document.h"
#include "util/platform.h"

namespace pdv {
namespace {

// Readable data refuses the command; so does a missing connection or a
// poisoned lock, before any file is copied for a store that cannot be
// replaced anyway.
Status require_unreadable(Db& db) {
  Status readable = db_readable(db);
  if (readable.ok()) return Error::Denied(kRecoverOnlyUnreadable);
  const std::string& why = readable.error().text();
  if (why == kDbUnavailable || why == kPoisonedLock) return readable;
  return Status::Ok();
}

// Keeps the database file of "data" in "backups" when it exists.
Status keep_old_file(Platform& app, Db& db, const std::filesystem::path& data,
                     const EpochClock& now_ms) {
  std::filesystem::path file = data / kDatabaseFileName;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return Status::Ok();
  Result<uint64_t> now = now_ms();
  if (!now.ok()) return now.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  Result<std::filesystem::path> copy = keep_safety_copy(db, file, backups.value(), now.value());
  if (!copy.ok()) return copy.error();
  return Status::Ok();
}

}  // namespace

Result<Json> recover_db(Platform& app, Db& db, AuthState& auth, const RecoverRequest& request) {
  Status unreadable = require_unreadable(db);
  if (!unreadable.ok()) return unreadable.error();
  Result<std::filesystem::path> data = app.data_dir();
  if (!data.ok()) {
    return Error::Internal("Não foi possível localizar a pasta de dados: " + data.error().text());
  }
  Status kept = keep_old_file(app, db, data.value(), request.now_ms);
  if (!kept.ok()) return kept.error();
  Status replaced = replace_document(db, request.json);
  if (!replaced.ok()) return replaced.error();
  set_session(auth, std::nullopt);
  return Json(nullptr);
}

}  // namespace pdv
