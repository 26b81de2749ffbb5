// write_emergency_backup: what the page holds, kept in a backup file when the
// store broke under the running program and no longer takes its saves.
#ifndef PDV_BACKUP_BACKUP_EMERGENCY_H_
#define PDV_BACKUP_BACKUP_EMERGENCY_H_

#include <string>

#include "json/json.h"
#include "util/epoch_clock.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class ExtBackupState;
class Platform;

inline constexpr char kEmergencyOnlyDamaged[] =
    "A cópia de emergência só é gravada quando o banco de dados está danificado.";

struct EmergencyBackupRequest {
  // The page's whole document as JSON text.
  std::string json;
  // The time stamp of the file's name.
  EpochClock now_ms = system_epoch_ms;
};

// Writes "backups/emergencia-{ms}.json" from the page's document, in the
// backup form (operators carry the PIN hashes the store still gives; none
// when those cannot be read either), reads it back, copies it to the
// external folder when one is configured (as copy_to_external_if_configured,
// whose outcome never fails this call: a failing disk may take the data
// folder with it) and returns
// {"name", "path"}: the name as list_backups gives it, and the full path.
// REQUIRES a signed-in operator, and a store that cannot be read (a damage
// noted by a save or a copy, or found now): else kEmergencyOnlyDamaged,
// kind kDenied, since only the store is the source of every other backup.
// A document that is no backup (an object with lists "products" and
// "sales") gives kNotABackup; a file that cannot be written or read back,
// that error's text.
Result<Json> write_emergency_backup(Platform& app, Db& db, AuthState& auth, ExtBackupState& ext,
                                    const EmergencyBackupRequest& request);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_EMERGENCY_H_
