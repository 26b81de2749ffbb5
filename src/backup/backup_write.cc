#include "backup/backup_write.h"

#include <cstdint>
#include <vector>

#include "auth/session.h"
#include "backup/backup_files.h"
#include "backup/backup_retention.h"
#include "backup/ext_backup_copy.h"
#include "store/db_state.h"
#include "store/document.h"
#include "util/files.h"

namespace pdv {
namespace {

// The backup form of "json", built under the database lock, which is
// released before any file work.
Result<std::string> backup_text(Db& db, const std::string& json) {
  return db.with([&json](Connection& conn) { return export_document_with_pins(conn, json); });
}

// The time stamp of a new automatic backup: the present time, or one past
// the newest one when the clock stands at or behind it (set back, or the
// same millisecond). A new file must be the newest: the next unchanged
// test compares with it, and the retention rule would otherwise delete a
// backup that lands before the ten newest on a day long gone.
Result<uint64_t> next_auto_ts(const EpochClock& now_ms,
                              const std::vector<AutoBackupFile>& existing) {
  Result<uint64_t> now = now_ms();
  if (!now.ok()) return now.error();
  uint64_t ts = now.value();
  if (!existing.empty() && existing.front().ts >= ts && existing.front().ts < UINT64_MAX) {
    ts = existing.front().ts + 1;
  }
  return ts;
}

bool holds_text(const std::filesystem::path& file, const std::string& text) {
  Result<std::string> stored = read_text_file(file);
  return stored.ok() && stored.value() == text;
}

}  // namespace

Result<Json> write_auto_backup(Platform& app, Db& db, AuthState& auth, ExtBackupState& ext,
                               const AutoBackupRequest& request) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Result<std::string> text = backup_text(db, request.json);
  if (!text.ok()) return text.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  std::filesystem::path folder = backups.value() / kAutoBackupFolder;
  Status made = make_private_dirs(folder);
  if (!made.ok()) return made.error();

  auto copy = [&](const std::filesystem::path& file) {
    if (request.copy_external) {
      request.copy_external(file);
    } else {
      copy_to_external_if_configured(app, ext, file, request.now_ms);
    }
  };
  std::vector<AutoBackupFile> existing = list_auto_backups(folder);
  if (!existing.empty() && holds_text(existing.front().path, text.value())) {
    copy(existing.front().path);
    return Json(existing.front().path.string());
  }
  Result<uint64_t> ts = next_auto_ts(request.now_ms, existing);
  if (!ts.ok()) return ts.error();
  std::filesystem::path file = folder / auto_backup_name(ts.value());
  Status written = write_file_atomically(file, text.value());
  if (!written.ok()) return written.error();
  prune_auto_backups(folder);
  copy(file);
  return Json(file.string());
}

Result<Json> export_backup(Platform& app, Db& db, AuthState& auth,
                           const ExportBackupRequest& request) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin, kRoleManager});
  if (!user.ok()) return user.error();
  Result<std::string> text = backup_text(db, request.json);
  if (!text.ok()) return text.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  Result<uint64_t> now = request.now_ms();
  if (!now.ok()) return now.error();
  std::filesystem::path file = backups.value() / manual_backup_name(now.value());
  Status written = write_file_atomically(file, text.value());
  if (!written.ok()) return written.error();
  return Json(file.string());
}

}  // namespace pdv
