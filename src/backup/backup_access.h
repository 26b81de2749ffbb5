// require_backup_access: who may list and read the backups.
#ifndef PDV_BACKUP_BACKUP_ACCESS_H_
#define PDV_BACKUP_BACKUP_ACCESS_H_

#include "util/result.h"

namespace pdv {

class AuthState;
class Db;

// Passes for a signed-in administrator, and for anyone (with or without a
// session) while set-up left no store or the host finds it damaged (store_reach), so the load-failure
// screen can offer a restore before anybody can sign in, and while the
// store holds no operator (the first access offers them). Otherwise fails
// with the administrator guard's text: "Sessão expirada. Entre novamente."
// without a session, "Sem permissão para esta operação." for other roles.
// Holds the database lock only while the readability probe runs.
Status require_backup_access(AuthState& auth, Db& db);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_ACCESS_H_
