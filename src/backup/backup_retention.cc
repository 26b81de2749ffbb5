#include "backup/backup_retention.h"

#include <set>
#include <system_error>

#include "backup/backup_sidecar.h"

namespace pdv {

std::vector<AutoBackupFile> auto_backups_to_delete(
    const std::vector<AutoBackupFile>& newest_first) {
  std::vector<AutoBackupFile> doomed;
  if (newest_first.empty()) return doomed;
  const uint64_t reference_day = newest_first.front().ts / kMsPerDay;
  std::set<uint64_t> days_seen;
  for (size_t i = 0; i < newest_first.size(); ++i) {
    const AutoBackupFile& file = newest_first[i];
    uint64_t day = file.ts / kMsPerDay;
    bool newer_same_day = !days_seen.insert(day).second;
    if (i < kKeepNewest) continue;
    // The list is newest first, so no day lies after the reference day; the
    // guard keeps an unsorted caller from wrapping around.
    bool recent = day <= reference_day && reference_day - day < kKeepDays;
    if (newer_same_day || !recent) doomed.push_back(file);
  }
  return doomed;
}

void prune_auto_backups(const std::filesystem::path& folder) {
  for (const AutoBackupFile& file : auto_backups_to_delete(list_auto_backups(folder))) {
    (void)remove_backup_file(file.path);
  }
}

}  // namespace pdv
