/*
 * Guards the outcomes of external copies and of automatic backups, which share one ExtBackupState.
 * Each function takes the state's mutex for its own access and hands out copies, so no caller
 * keeps a reference into the state once the lock is gone. Clearing the external status leaves the
 * automatic fields alone.
 */
#include "backup/ext_backup_status.h"

#include <mutex>

#include "backup/ext_backup_state.h"

namespace pdv {

void record_ext_backup_result(ExtBackupState& ext, const Status& outcome,
                              const EpochClock& now_ms) {
  if (!outcome.ok()) {
    std::lock_guard<std::mutex> lock(ext.mu);
    // The time of the last good copy stays: a success at 1000 followed by a failure leaves both
    // 1000 and the error text.
    ext.last_error = outcome.error().text();
    return;
  }
  // The clock is read before the lock: nothing but the two fields is ever
  // done while holding it.
  Result<uint64_t> now = now_ms();
  std::lock_guard<std::mutex> lock(ext.mu);
  if (now.ok()) ext.last_ok_at = static_cast<int64_t>(now.value());
  ext.last_error.reset();
}

void clear_ext_backup_status(ExtBackupState& ext) {
  std::lock_guard<std::mutex> lock(ext.mu);
  ext.last_ok_at.reset();
  ext.last_error.reset();
}

ExtBackupStatus ext_backup_status(ExtBackupState& ext) {
  std::lock_guard<std::mutex> lock(ext.mu);
  // Both fields are copied under one lock, so no new outcome can slip in between them.
  return {ext.last_ok_at, ext.last_error};
}

void record_auto_backup_result(ExtBackupState& ext, const Status& outcome) {
  std::lock_guard<std::mutex> lock(ext.mu);
  if (outcome.ok()) {
    ext.auto_error.reset();
  } else {
    ext.auto_error = outcome.error().text();
  }
}

std::optional<std::string> auto_backup_error(ExtBackupState& ext) {
  std::lock_guard<std::mutex> lock(ext.mu);
  return ext.auto_error;
}

std::optional<uint64_t> auto_backup_written_at(ExtBackupState& ext) {
  std::lock_guard<std::mutex> lock(ext.mu);
  return ext.auto_written_at;
}

void record_auto_backup_written(ExtBackupState& ext, uint64_t monotonic_ms) {
  std::lock_guard<std::mutex> lock(ext.mu);
  ext.auto_written_at = monotonic_ms;
}

}  // namespace pdv
