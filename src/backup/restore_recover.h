// recover_db: a store that exists but cannot be read, started over from a
// backup or from nothing in a new file, with the old file kept aside.
#ifndef PDV_BACKUP_RESTORE_RECOVER_H_
#define PDV_BACKUP_RESTORE_RECOVER_H_

#include <filesystem>
#include <optional>
#include <string>

#include "json/json.h"
#include "util/epoch_clock.h"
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
  // The time stamp of the new file's and the safety copy's names.
  EpochClock now_ms = system_epoch_ms;
};

// Allowed only while the stored data cannot be read (otherwise
// kRecoverOnlyUnreadable), with or without a session. Builds a new
// database with the current schema holding the backup (or nothing) beside
// the old file, without writing into the old one; then closes the old
// file, moves it to "backups/banco-ilegivel-{ms}.db" (beside the store
// when "backups" cannot take it), puts the new file in
// its place and hands its connection to "db", so the program goes on
// without a restart. Ends the session and returns the safety copy's full
// path (null when there was no old file). A data folder that cannot be
// found, a backups folder that cannot be made, a backup that does not
// store: that error's text, nothing changed and the session kept.
Result<Json> recover_db(Platform& app, Db& db, AuthState& auth, const RecoverRequest& request);

// What the load-failure screen may offer: "damaged" (a recovery may
// replace the store), "unreachable" (the data is only out of reach: retry,
// nothing else) or "readable". No session needed.
Result<Json> store_state(Db& db);

// For set-up, before the database is opened: a recovery that was cut off
// after its new file was complete is finished (the old file set aside, the
// new one put in place); a new file still being built is removed. The
// safety copies are pruned to the newest few. Never fails: what cannot be
// done now is tried again at the next start.
void finish_interrupted_recovery(const std::filesystem::path& data_dir,
                                 const std::filesystem::path& backups_dir);

}  // namespace pdv

#endif  // PDV_BACKUP_RESTORE_RECOVER_H_
