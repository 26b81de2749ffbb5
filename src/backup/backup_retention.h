// The retention rule of automatic backups: the ten newest, plus the newest
// of each of the fourteen UTC days that end on the newest backup's day.
#ifndef PDV_BACKUP_BACKUP_RETENTION_H_
#define PDV_BACKUP_BACKUP_RETENTION_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "backup/backup_files.h"

namespace pdv {

// Backups always kept, newest first.
inline constexpr size_t kKeepNewest = 10;
// UTC days, counted back from the newest backup's day and including it, in
// which the newest backup of each day is kept.
inline constexpr uint64_t kKeepDays = 14;
inline constexpr uint64_t kMsPerDay = 86'400'000;
// The most automatic backups the rule keeps: the ten newest and one of each
// other kept day (the newest day's is among the ten).
inline constexpr size_t kMostAutoBackupsKept = kKeepNewest + kKeepDays - 1;

// The entries of "newest_first" (as list_auto_backups gives them) that the
// rule deletes. The day of a backup is its ts / kMsPerDay; the reference
// day is the first entry's, never today's date.
std::vector<AutoBackupFile> auto_backups_to_delete(const std::vector<AutoBackupFile>& newest_first);

// Deletes from "folder" what auto_backups_to_delete names. Files that are
// not automatic backups by name are never touched; a deletion that fails is
// passed over. Never fails.
void prune_auto_backups(const std::filesystem::path& folder);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_RETENTION_H_
