#include "backup/backup_write.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "auth/session.h"
#include "backup/backup_dates.h"
#include "backup/backup_files.h"
#include "backup/backup_retention.h"
#include "backup/backup_sidecar.h"
#include "backup/backup_text.h"
#include "backup/ext_backup_copy.h"
#include "backup/ext_backup_status.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/store_damage.h"
#include "util/files.h"

namespace pdv {
namespace {

// What the store holds; a store that never held a document has nothing to
// back up.
Result<std::string> text_to_back_up(Db& db) {
  Result<std::string> text = stored_backup_text(db);
  if (text.ok() && text.value().empty()) return Error::Invalid(kNothingToBackUp);
  return text;
}

// Too soon after the last automatic backup this process wrote, by its own
// clock, which no change of the date moves. Copies the owner asks for are
// neither paced nor counted: the next automatic backup after one is not
// held off by it.
bool paced(std::optional<uint64_t> written_at, uint64_t monotonic_now) {
  return written_at && monotonic_now >= *written_at && monotonic_now - *written_at < kAutoBackupGapMs;
}

bool holds_text(const std::filesystem::path& file, const std::string& text) {
  Result<std::string> stored = read_text_file(file);
  return stored.ok() && stored.value() == text;
}


struct AutoOutcome {
  std::filesystem::path newest;
  bool written = false;
};

Result<AutoOutcome> write_auto_file(Platform& app, Db& db, ExtBackupState& ext,
                                    const AutoBackupRequest& request) {
  Result<std::string> text = text_to_back_up(db);
  if (!text.ok()) return text.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  std::filesystem::path folder = backups.value() / kAutoBackupFolder;
  Status made = make_private_dirs(folder);
  if (!made.ok()) return backup_write_failure(folder, made.error());
  Result<uint64_t> now = request.now_ms();
  if (!now.ok()) return now.error();
  std::vector<AutoBackupFile> existing = list_auto_backups(folder);
  // A file named after the present is no reference: compared with it, or
  // named one past it, every later backup would follow the wrong date.
  std::vector<AutoBackupFile> present = split_at_present(existing, now.value()).present;
  if (!present.empty() && holds_text(present.front().path, text.value())) {
    return AutoOutcome{present.front().path, false};
  }
  uint64_t monotonic = request.monotonic_ms();
  if (!request.asked_by_owner && paced(auto_backup_written_at(ext), monotonic)) {
    return Error::Denied(kAutoBackupPaced);
  }
  std::filesystem::path file = folder / auto_backup_name(new_auto_backup_ts(now.value(), existing));
  Status written = write_data_folder_backup(file, text.value());
  if (!written.ok()) return written.error();
  if (!request.asked_by_owner) record_auto_backup_written(ext, monotonic);
  prune_auto_backups(folder, request.now_ms);
  return AutoOutcome{file, true};
}

}  // namespace

Error backup_write_failure(const std::filesystem::path& folder, const Error& why) {
  return Error::Internal("Não foi possível gravar o backup em " + folder.string() + ": " +
                         why.text());
}

Status write_data_folder_backup(const std::filesystem::path& file, const std::string& text) {
  Status written = write_backup_file(file, text);
  if (!written.ok()) return backup_write_failure(file.parent_path(), written.error());
  return Status::Ok();
}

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
  Result<std::string> text = text_to_back_up(db);
  if (!text.ok()) return text.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  Result<uint64_t> now = request.now_ms();
  if (!now.ok()) return now.error();
  std::filesystem::path file = backups.value() / manual_backup_name(now.value());
  Status written = write_data_folder_backup(file, text.value());
  if (!written.ok()) return written.error();
  return Json(file.string());
}

}  // namespace pdv
