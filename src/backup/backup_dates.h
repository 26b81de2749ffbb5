// Automatic backups dated after the present: written while the clock stood
// ahead, or found while it stands behind. They are kept, set apart from the
// retention rule and from the tests that look for the newest backup.
#ifndef PDV_BACKUP_BACKUP_DATES_H_
#define PDV_BACKUP_BACKUP_DATES_H_

#include <cstdint>
#include <vector>

#include "backup/backup_files.h"

namespace pdv {

// A folder's automatic backups split at the present, each part newest first.
struct DatedAutoBackups {
  // Named at or before "now": the ones retention and the newest-file tests see.
  std::vector<AutoBackupFile> present;
  // Named after "now": never deleted, never the reference of retention.
  std::vector<AutoBackupFile> future;
};

// Splits "newest_first" (as list_auto_backups gives it) at "now", in
// milliseconds since 1970.
DatedAutoBackups split_at_present(const std::vector<AutoBackupFile>& newest_first, uint64_t now);

// The time stamp for a new automatic backup written at "now": the present
// itself, or the next free millisecond when a file of "existing" already
// carries that name (two copies in one millisecond).
uint64_t new_auto_backup_ts(uint64_t now, const std::vector<AutoBackupFile>& existing);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_DATES_H_
