// The retention rule of automatic backups: the ten newest, plus the newest
// of each of the fourteen UTC days that end on the newest backup's day.
#ifndef PDV_BACKUP_BACKUP_RETENTION_H_
#define PDV_BACKUP_BACKUP_RETENTION_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "backup/backup_files.h"
#include "util/epoch_clock.h"

namespace pdv {

// Backups always kept, newest first.
inline constexpr size_t kKeepNewest = 10;
// UTC days, counted back from the newest backup's day and including it, in
// which the newest backup of each day is kept.
inline constexpr uint64_t kKeepDays = 14;
inline constexpr uint64_t kMsPerDay = 86'400'000;
// The most automatic backups the rule keeps in steady work: the ten newest
// and one of each other kept day (the newest day's is among the ten). For
// two weeks after a jump of the dates (see auto_backups_to_delete) up to
// kKeepDays more are kept.
inline constexpr size_t kMostAutoBackupsKept = kKeepNewest + kKeepDays - 1;

// The entries of "newest_first" (as list_auto_backups gives them) that the
// rule deletes when the present is "now" (ms since 1970). Files named after
// "now" are set apart: never deleted, not counted among the ten newest, and
// never the reference. The day of a backup is its ts / kMsPerDay; the
// reference day is the newest remaining file's, never today's date. When
// the days of the last fourteen that hold backups all lie more than
// kKeepDays after the next older day that holds one (the dates jumped: a
// clock set far ahead, or a shop closed for weeks), the fourteen days that
// end on that older day keep their newest backups too, so one wrong date
// never prunes the dailies of the days before it.
std::vector<AutoBackupFile> auto_backups_to_delete(const std::vector<AutoBackupFile>& newest_first,
                                                   uint64_t now);

// Deletes from "folder" what auto_backups_to_delete names at the time
// "now_ms" gives. Files that are not automatic backups by name are never
// touched; a deletion that fails is passed over; a clock that cannot be
// read deletes nothing. Never fails.
void prune_auto_backups(const std::filesystem::path& folder,
                        const EpochClock& now_ms = system_epoch_ms);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_RETENTION_H_
