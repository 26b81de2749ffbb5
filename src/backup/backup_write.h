// write_auto_backup and export_backup: the business document written to a
// backup file, with the operators' stored PIN hashes.
#ifndef PDV_BACKUP_BACKUP_WRITE_H_
#define PDV_BACKUP_BACKUP_WRITE_H_

#include <filesystem>
#include <functional>
#include <string>

#include "util/epoch_clock.h"
#include "util/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class ExtBackupState;
class Platform;

struct AutoBackupRequest {
  // The whole document as the page sent it.
  std::string json;
  // The time stamp of a new file's name.
  EpochClock now_ms = system_epoch_ms;
  // Given the newest automatic backup once it stands, written or not. When
  // empty, copy_to_external_if_configured.
  std::function<void(const std::filesystem::path&)> copy_external = nullptr;
};

// Writes "backups/auto/auto-{ms}.json" unless the newest automatic backup
// already holds the same text, prunes the folder after a new file, and
// hands the newest file to the external copy, whose outcome never fails
// this call. Returns the newest file's full path as a JSON string.
// REQUIRES a signed-in operator ("Sessão expirada. Entre novamente.").
// A document that is not JSON, an empty database slot, a folder or file
// that cannot be made: that error's text, and no file is written.
Result<Json> write_auto_backup(Platform& app, Db& db, AuthState& auth, ExtBackupState& ext,
                               const AutoBackupRequest& request);

struct ExportBackupRequest {
  // The whole document as the page sent it.
  std::string json;
  // The time stamp of the file's name.
  EpochClock now_ms = system_epoch_ms;
};

// Writes "backups/pdv-backup-{ms}.json" and returns its full path. Manual
// backups are never pruned. REQUIRES role admin or gerente. Fails as
// write_auto_backup does.
Result<Json> export_backup(Platform& app, Db& db, AuthState& auth,
                           const ExportBackupRequest& request);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_WRITE_H_
