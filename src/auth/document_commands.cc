#include "auth/document_commands.h"

#include "auth/save_permission.h"
#include "auth/session.h"
#include "store/db_state.h"
#include "store/document.h"

namespace pdv {
namespace {

// The settings as stored before this save; none when absent or unreadable.
Result<std::optional<Json>> stored_settings(Connection& conn) {
  Result<Statement> stmt = conn.prepare("SELECT value FROM meta WHERE key = 'settings'");
  if (!stmt.ok()) return stmt.error();
  Result<bool> row = stmt.value().step();
  if (!row.ok()) return row.error();
  if (!row.value()) return std::optional<Json>();
  Result<Json> parsed = parse_json(stmt.value().column_text(0));
  if (!parsed.ok()) return std::optional<Json>();
  return std::optional<Json>(std::move(parsed).value());
}

}  // namespace

Result<Json> load_db(Db& db, AuthState& auth) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Result<std::string> doc = db.with([](Connection& conn) { return read_document(conn); });
  if (!doc.ok()) return doc.error();
  return Json(std::move(doc).value());
}

Result<Json> save_db(Db& db, AuthState& auth, const std::string& json) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  int role = role_code(user.value().role);
  Status saved = db.with([&](Connection& conn) -> Status {
    Result<std::optional<Json>> settings = stored_settings(conn);
    if (!settings.ok()) return settings.error();
    PermissionContext ctx = permission_context(role, settings.value());
    return write_document(conn, json,
                          [&ctx](const std::string& key, const std::optional<Json>& old_value,
                                 const std::optional<Json>& new_value) {
                            return check_save_permission(ctx, key, old_value, new_value);
                          });
  });
  if (!saved.ok()) return saved.error();
  return Json(nullptr);
}

}  // namespace pdv
