#include "backup/backup_access.h"

#include "auth/session.h"
#include "store/db_state.h"
#include "store/document.h"

namespace pdv {

Status require_backup_access(AuthState& auth, Db& db) {
  Result<SessionUser> admin = require_role(auth, {kRoleAdmin});
  if (admin.ok()) return Status::Ok();
  if (!db_readable(db).ok()) return Status::Ok();
  return admin.error();
}

}  // namespace pdv
