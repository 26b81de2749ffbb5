/*
 * Chooses the automatic backups that are no longer needed and deletes them together with their
 * sidecars. The choice depends only on the list and the time passed in; the disk is touched only
 * by the pruning call, which lists the folder and removes what was chosen.
 */
#include "backup/backup_retention.h"

#include <optional>
#include <set>
#include <system_error>

#include "backup/backup_dates.h"
#include "backup/backup_sidecar.h"

namespace pdv {
namespace {

// The days in which the newest backup is kept: [first, last], and the
// window before a jump of the dates when there is one.
struct KeptDays {
  uint64_t last = 0;
  std::optional<uint64_t> before_jump;

  static bool in(uint64_t window_end, uint64_t day) {
    // The first test keeps the unsigned subtraction from wrapping. For a window ending on day 100,
    // day 87 is in (13 < 14) and day 86 is out.
    return day <= window_end && window_end - day < kKeepDays;
  }
  bool hold(uint64_t day) const { return in(last, day) || (before_jump && in(*before_jump, day)); }
};

// "newest_first" holds present files only, days descending.
KeptDays kept_days(const std::vector<AutoBackupFile>& newest_first) {
  // front() needs a non-empty list; the caller returns before this when no file is present.
  KeptDays kept{newest_first.front().ts / kMsPerDay, std::nullopt};
  uint64_t oldest_in_window = kept.last;
  for (const AutoBackupFile& file : newest_first) {
    uint64_t day = file.ts / kMsPerDay;
    if (KeptDays::in(kept.last, day)) {
      oldest_in_window = day;
    } else {
      // Only the first day older than the window is examined. With 95 the oldest day held in the
      // window, a next day of 80 is a jump (15 > 14) and 81 is not.
      if (oldest_in_window - day > kKeepDays) kept.before_jump = day;
      break;
    }
  }
  return kept;
}

}  // namespace

std::vector<AutoBackupFile> auto_backups_to_delete(const std::vector<AutoBackupFile>& newest_first,
                                                   uint64_t now) {
  std::vector<AutoBackupFile> doomed;
  std::vector<AutoBackupFile> present = split_at_present(newest_first, now).present;
  if (present.empty()) return doomed;
  const KeptDays kept = kept_days(present);
  std::set<uint64_t> days_seen;
  for (size_t i = 0; i < present.size(); ++i) {
    const AutoBackupFile& file = present[i];
    uint64_t day = file.ts / kMsPerDay;
    // Must come before the kKeepNewest test: the ten newest also claim their days, so an eleventh
    // file from a day already seen is deleted.
    bool newer_same_day = !days_seen.insert(day).second;
    if (i < kKeepNewest) continue;
    if (newer_same_day || !kept.hold(day)) doomed.push_back(file);
  }
  return doomed;
}

void prune_auto_backups(const std::filesystem::path& folder, const EpochClock& now_ms) {
  Result<uint64_t> now = now_ms();
  if (!now.ok()) return;
  for (const AutoBackupFile& file : auto_backups_to_delete(list_auto_backups(folder), now.value())) {
    (void)remove_backup_file(file.path);
  }
}

}  // namespace pdv
