/*
 * Divides automatic backups at the present and picks unused time stamps, going by ts alone.
 */
#include "backup/backup_dates.h"

#include <set>

namespace pdv {

DatedAutoBackups split_at_present(const std::vector<AutoBackupFile>& newest_first, uint64_t now) {
  DatedAutoBackups out;
  for (const AutoBackupFile& file : newest_first) {
    (file.ts > now ? out.future : out.present).push_back(file);
  }
  return out;
}

// Steps upward past taken stamps: with 100 and 101 present, a "now" of 100 gives 102.
uint64_t new_auto_backup_ts(uint64_t now, const std::vector<AutoBackupFile>& existing) {
  std::set<uint64_t> taken;
  for (const AutoBackupFile& file : existing) taken.insert(file.ts);
  uint64_t ts = now;
  while (taken.count(ts) != 0 && ts < UINT64_MAX) ++ts;
  return ts;
}

}  // namespace pdv
