// Reading and writing the outcome of the last external backup copy.
#ifndef PDV_BACKUP_EXT_BACKUP_STATUS_H_
#define PDV_BACKUP_EXT_BACKUP_STATUS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "util/epoch_clock.h"
#include "util/result.h"

namespace pdv {

class ExtBackupState;

// A copy of the two fields of ExtBackupState, taken under its lock.
struct ExtBackupStatus {
  std::optional<int64_t> last_ok_at;
  std::optional<std::string> last_error;
};

// A success sets "last_ok_at" to "now_ms" and empties "last_error"; a
// failure sets "last_error" and keeps "last_ok_at". A clock that cannot be
// read leaves "last_ok_at" as it was on success.
void record_ext_backup_result(ExtBackupState& ext, const Status& outcome,
                              const EpochClock& now_ms = system_epoch_ms);

// Empties both fields.
void clear_ext_backup_status(ExtBackupState& ext);

// The present fields.
ExtBackupStatus ext_backup_status(ExtBackupState& ext);

// A failed automatic backup keeps its text; a success clears it.
void record_auto_backup_result(ExtBackupState& ext, const Status& outcome);

// Why the last automatic backup failed, or none.
std::optional<std::string> auto_backup_error(ExtBackupState& ext);

// When this process last wrote a new automatic backup ("monotonic_ms"
// clock), or none; and its record.
std::optional<uint64_t> auto_backup_written_at(ExtBackupState& ext);
void record_auto_backup_written(ExtBackupState& ext, uint64_t monotonic_ms);

}  // namespace pdv

#endif  // PDV_BACKUP_EXT_BACKUP_STATUS_H_
