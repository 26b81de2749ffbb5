#include "backup/backup_write.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "auth/session.h"
#include "backup/backup_files.h"
#include "backup/backup_retention.h"
#include "backup/backup_sidecar.h"
#include "backup/ext_backup_copy.h"
#include "backup/ext_backup_status.h"
#include "store/db_state.h"
#include "store/document.h"
#include "util/files.h"

namespace pdv {
namespace {

// The backup form of the stored document, built under the database lock,
// which is released before any file work.
Result<std::string> stored_backup_text(Db& db) {
  Result<std::string> text =
      db.with([](Connection& conn) { return read_document_with_pins(conn); });
  if (text.ok() && text.value().empty()) return Error::Invalid(kNothingToBackUp);
  return text;
}

// The time stamp of a new automatic backup: the present time, or one past
// the newest one when the clock stands at or behind it (set back, or the
// same millisecond). A new file must be the newest: the next unchanged
// test compares with it, and the retention rule would otherwise delete a
// backup that lands before the ten newest on a day long gone.
uint64_t next_auto_ts(uint64_t now, const std::vector<AutoBackupFile>& existing) {
  if (!existing.empty() && existing.front().ts >= now && existing.front().ts < UINT64_MAX) {
    return existing.front().ts + 1;
  }
  return now;
}

// Too soon after the newest file, or after the last one this process
// wrote. While the wall clock stands behind the newest file (set back, a
// dead clock battery), each new file is named one past the last, so only
// the process's own clock keeps a burst from pushing every earlier backup
// out of the retention.
bool paced(uint64_t now, const std::vector<AutoBackupFile>& existing,
           std::optional<uint64_t> written_at, uint64_t monotonic_now) {
  if (written_at && monotonic_now >= *written_at && monotonic_now - *written_at < kAutoBackupGapMs) {
    return true;
  }
  if (existing.empty()) return false;
  uint64_t newest = existing.front().ts;
  return now >= newest && now - newest < kAutoBackupGapMs;
}

bool holds_text(const std::filesystem::path& file, const std::string& text) {
  Result<std::string> stored = read_text_file(file);
  return stored.ok() && stored.value() == text;
}

Error write_failure(const std::filesystem::path& folder, const Error& why) {
  return Error::Internal("Não foi possível gravar o backup em " + folder.string() + ": " +
                         why.text());
}

struct AutoOutcome {
  std::filesystem::path newest;
  bool written = false;
};

Result<AutoOutcome> write_auto_file(Platform& app, Db& db, ExtBackupState& ext,
                                    const AutoBackupRequest& request) {
  Result<std::string> text = stored_backup_text(db);
  if (!text.ok()) return text.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  std::filesystem::path folder = backups.value() / kAutoBackupFolder;
  Status made = make_private_dirs(folder);
  if (!made.ok()) return write_failure(folder, made.error());
  std::vector<AutoBackupFile> existing = list_auto_backups(folder);
  if (!existing.empty() && holds_text(existing.front().path, text.value())) {
    return AutoOutcome{existing.front().path, false};
  }
  Result<uint64_t> now = request.now_ms();
  if (!now.ok()) return now.error();
  uint64_t monotonic = request.monotonic_ms();
  if (paced(now.value(), existing, auto_backup_written_at(ext), monotonic)) {
    return Error::Denied(kAutoBackupPaced);
  }
  std::filesystem::path file = folder / auto_backup_name(next_auto_ts(now.value(), existing));
  Status written = write_backup_file(file, text.value());
  if (!written.ok()) return write_failure(folder, written.error());
  record_auto_backup_written(ext, monotonic);
  prune_auto_backups(folder);
  return AutoOutcome{file, true};
}

}  // namespace

uint64_t monotonic_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

Result<Json> write_auto_backup(Platform& app, Db& db, AuthState& auth, ExtBackupState& ext,
                               const AutoBackupRequest& request) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  // It runs off the window's thread: one at a time, so two calls never
  // name, compare or prune the folder's files together.
  static std::mutex one_at_a_time;
  std::lock_guard<std::mutex> lock(one_at_a_time);
  Result<AutoOutcome> outcome = write_auto_file(app, db, ext, request);
  if (!outcome.ok()) {
    // Pacing (kDenied) and an empty store (kInvalid) are no failure of the
    // backup itself.
    const Error& e = outcome.error();
    if (e.kind() == Error::Kind::kInternal) record_auto_backup_result(ext, e);
    return e;
  }
  record_auto_backup_result(ext, Status::Ok());
  if (request.copy_external) {
    request.copy_external(outcome.value().newest);
  } else {
    copy_to_external_if_configured(app, ext, outcome.value().newest, request.now_ms);
  }
  return Json(outcome.value().newest.string());
}

Result<Json> export_backup(Platform& app, Db& db, AuthState& auth,
                           const ExportBackupRequest& request) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin, kRoleManager});
  if (!user.ok()) return user.error();
  Result<std::string> text = stored_backup_text(db);
  if (!text.ok()) return text.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  Result<uint64_t> now = request.now_ms();
  if (!now.ok()) return now.error();
  std::filesystem::path file = backups.value() / manual_backup_name(now.value());
  Status written = write_backup_file(file, text.value());
  if (!written.ok()) return write_failure(backups.value(), written.error());
  return Json(file.string());
}

}  // namespace pdv
