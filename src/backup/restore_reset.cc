/*
 * Requires the administrator role, then wipes the store through the shared connection. A refused
 * role returns before the store is touched.
 */
#include "backup/restore_reset.h"

#include "auth/session.h"
#include "store/db_state.h"
#include "store/document.h"

namespace pdv {

Result<Json> reset_db(Db& db, AuthState& auth) {
  Result<SessionUser> admin = require_role(auth, {kRoleAdmin});
  if (!admin.ok()) return admin.error();
  Status wiped = db.with([](Connection& conn) { return wipe_store(conn); });
  if (!wiped.ok()) return wiped.error();
  return Json(nullptr);
}

}  // namespace pdv
