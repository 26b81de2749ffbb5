// reset_db: every business record, operator, PIN and the recovery key
// erased on the administrator's order.
#ifndef PDV_BACKUP_RESTORE_RESET_H_
#define PDV_BACKUP_RESTORE_RESET_H_

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;

// Empties the store in one transaction and returns null; a failure rolls
// back and leaves everything stored. The session is left to the page,
// which signs out and offers the first access. REQUIRES role admin.
Result<Json> reset_db(Db& db, AuthState& auth);

}  // namespace pdv

#endif  // PDV_BACKUP_RESTORE_RESET_H_
