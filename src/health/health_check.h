// The installation's self-tests: database, data folder, disk, automatic
// backups and the external backup folder, answered as a list of problems.
//
// Threads: runs on a worker (kAsync); reads the store under its lock, files
// and the disk; no window object.
#ifndef PDV_HEALTH_HEALTH_CHECK_H_
#define PDV_HEALTH_HEALTH_CHECK_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "util/epoch_clock.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class ExtBackupState;
class Platform;

// Below this much free space the disk is "bad"; below kDiskLowBytes "warn".
inline constexpr uint64_t kDiskFullBytes = 209715200;
inline constexpr uint64_t kDiskLowBytes = 1073741824;
// A change later than this after the newest automatic backup makes it stale.
inline constexpr int64_t kBackupStaleMs = 86400000;

// One problem: a code, "bad" or "warn", and the sentence for the operator.
struct HealthIssue {
  std::string code;
  std::string level;
  std::string text;
};

// What the self-tests found.
struct HealthFacts {
  std::string integrity;                  // "ok" when the database is sound
  bool write_failed = false;              // the probe file could not be written
  std::optional<uint64_t> free_bytes;     // none when the system did not say
  bool has_business_data = false;         // products or sales are stored
  std::optional<int64_t> changed_at;      // ms of the later of the file and its WAL
  std::optional<uint64_t> newest_backup;  // ms of the newest automatic backup
  bool ext_configured = false;            // an external folder is set
  bool ext_exists = false;                // ... and is a folder now
  bool ext_failed = false;                // ... and its last copy failed
  // How much more disk the automatic backups take once retention holds
  // its most files, each the size of the newest; none without a backup.
  std::optional<uint64_t> backups_growth_bytes;
  // Why the last automatic backup could not be written, if it failed.
  std::optional<std::string> auto_backup_error;
  // Automatic backups named after the present (the clock stood ahead when
  // they were written, or stands behind now): kept aside, not counted.
  size_t future_backups = 0;
};

// The problems "facts" show, in the fixed order: integrity, write, disk,
// backup_space (the backups will outgrow the free space), backup_fail,
// backup_none or backup_stale, backup_future (a backup named after the
// present), ext_folder or ext_fail. A shop without
// products and sales has no backup problem: automatic backups start with
// the first of them, whatever the size of the database file.
std::vector<HealthIssue> health_issues(const HealthFacts& facts);

// The free bytes available to the program on the volume of "dir"; none
// when the system does not say.
std::optional<uint64_t> disk_free_bytes(const std::filesystem::path& dir);

struct HealthCheckRequest {
  // Where the free space of the data folder's volume comes from.
  std::function<std::optional<uint64_t>(const std::filesystem::path&)> free_space = disk_free_bytes;
  // The present, against which the backups' names are read.
  EpochClock now_ms = system_epoch_ms;
};

// Runs the self-tests and answers [{code, level, text}, ...]; each problem
// is also queued as an error report of kind "saude" ("disk: warn"). Only
// an administrator or a manager may ask; fails only on that, on the data
// folder and on the backups folder.
Result<Json> health_check(Platform& app, Db& db, AuthState& auth, ExtBackupState& ext,
                          const HealthCheckRequest& request = {});

}  // namespace pdv

#endif  // PDV_HEALTH_HEALTH_CHECK_H_
