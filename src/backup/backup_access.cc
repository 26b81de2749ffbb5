#include "backup/backup_access.h"

#include "auth/session.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/operator_counts.h"

namespace pdv {

Status require_backup_access(AuthState& auth, Db& db) {
  Result<SessionUser> admin = require_role(auth, {kRoleAdmin});
  if (admin.ok()) return Status::Ok();
  // No store at all (set-up failed), or one the host itself finds damaged.
  if (!db.has_connection() || store_reach(db) == StoreReach::kDamaged) return Status::Ok();
  // A store without operators is a new computer's: its first access offers
  // the backups already there before anyone can sign in.
  Result<int64_t> users = db.with([](Connection& conn) { return count_users(conn); });
  if (users.ok() && users.value() == 0) return Status::Ok();
  return admin.error();
}

}  // namespace pdv
