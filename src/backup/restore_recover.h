// recover_db: a store that exists but cannot be read, started over from a
// backup or from nothing, after its file is kept aside.
#ifndef PDV_BACKUP_RESTORE_RECOVER_H_
#define PDV_BACKUP_RESTORE_RECOVER_H_

#include <optional>
#include <string>

#include "util/epoch_clock.h"
#include "util/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class Platform;

inline constexpr char kRecoverOnlyUnreadable[] =
    "A recuperação só é permitida quando o banco não pode ser lido.";

struct RecoverRequest {
  // The backup text; none or blank starts with an empty store.
  std::optional<std::string> json;
  // The time stamp of the safety copy's name.
  EpochClock now_ms = system_epoch_ms;
};

// Allowed only while the stored data cannot be read (otherwise
// kRecoverOnlyUnreadable), with or without a session. Copies the database
// file, when there is one, to "backups/banco-ilegivel-{ms}.db", then
// empties the store and writes the backup, every change allowed, in one
// transaction, ends the session and returns null. A data folder that
// cannot be found, a backups folder or copy that cannot be made, a backup
// that does not store: that error's text, the store unchanged and the
// session kept.
Result<Json> recover_db(Platform& app, Db& db, AuthState& auth, const RecoverRequest& request);

}  // namespace pdv

#endif  // PDV_BACKUP_RESTORE_RECOVER_H_
