// list_backups and read_backup: the backups of the data folder offered for
// a restore.
#ifndef PDV_BACKUP_BACKUP_READ_H_
#define PDV_BACKUP_BACKUP_READ_H_

#include <string>

#include "json/json.h"
#include "util/epoch_clock.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class Platform;

struct ListBackupsRequest {
  // The present, to tell dates in the future.
  EpochClock now_ms = system_epoch_ms;
};

// Every backup a restore can choose, the latest work first: the highest
// sale number it holds, then the time in its name (else its change time),
// so a clock set wrong while the shop worked does not bury its work. The
// ".json" files of "backups", of "backups/auto" named "auto/{name}", and
// of the external folder's copies named "ext/{name}", each as {"name",
// "at" (ms), "bytes", "sales" (the count, null for a file that is no
// backup), "lastSale" (its highest sale number, null likewise), "checksum"
// (whether one was kept with it), "future" (dated after the present)}, as
// the files' sidecars hold them; a file without one gets one the first
// time it is listed. Creates "backups" when missing; a folder that cannot
// be listed, and a file that cannot be read, add nothing.
// REQUIRES require_backup_access.
Result<Json> list_backups(Platform& app, Db& db, AuthState& auth,
                          const ListBackupsRequest& request = {});

// The text of one file named as list_backups names it ("auto/{name}" for
// the automatic folder, "ext/{name}" for the external one), unparsed. A
// name that fails backup_name_ok gives "nome de arquivo inválido."; a
// missing file, a folder or text that is not UTF-8 gives the file system's
// or reader's text; text that does not match the checksum kept beside it
// gives "O backup {name} está danificado: ..." (a file without one is
// given as it is: the listing tells which).
// REQUIRES require_backup_access.
Result<Json> read_backup(Platform& app, Db& db, AuthState& auth, const std::string& name);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_READ_H_
