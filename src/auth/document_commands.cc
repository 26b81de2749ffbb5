#include "auth/document_commands.h"

#include "auth/admin_kept.h"
#include "auth/opening_costs.h"
#include "auth/save_permission.h"
#include "auth/session.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/store_shadow.h"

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

// The rules that look at the save as a whole besides the change at hand:
// the sent document is parsed only when one of them needs it, which a
// save of sales and stock never does.
class SaveRules {
 public:
  SaveRules(Connection& conn, std::string_view json, PermissionContext ctx)
      : conn_(conn), json_(json), ctx_(ctx) {}

  // The administrator's changes pass check_save_permission unread, and the
  // rule on the administrators reads the sent list, not the change.
  CheckReads reads() const {
    return ctx_.role_code == kRoleAdmin ? CheckReads::kKindsOnly : CheckReads::kValues;
  }

  Status check(const std::string& key, const std::optional<Json>& old_value,
               const std::optional<Json>& new_value) {
    if (ctx_.role_code == kRoleOperator && key == "products" && !openings_ &&
        product_cost_changed(old_value, new_value)) {
      Status found = find_openings();
      if (!found.ok()) return found;
    }
    Status allowed = check_save_permission(ctx_, key, old_value, new_value);
    if (!allowed.ok() || key != "users" || admins_checked_) return allowed;
    // Before the first operator row is written, so the tables still hold
    // what was stored.
    admins_checked_ = true;
    Result<const Json*> doc = sent("users", sent_users_);
    if (!doc.ok()) return doc.error();
    return check_admin_kept(conn_, *doc.value());
  }

 private:
  // The sent document with only the list "key": each rule reads one list,
  // and a whole shop's document is not built to read it.
  Result<const Json*> sent(std::string_view key, std::optional<Json>& slot) {
    if (!slot) {
      Result<Json> parsed = parse_root_members(json_, {key});
      if (!parsed.ok()) return parsed.error();
      slot = std::move(parsed).value();
    }
    return &*slot;
  }

  Status find_openings() {
    Result<const Json*> doc = sent("stockMoves", sent_moves_);
    if (!doc.ok()) return doc.error();
    Result<OpeningCosts> costs = opening_costs(conn_, *doc.value());
    if (!costs.ok()) return costs.error();
    openings_ = std::move(costs).value();
    ctx_.opening_costs = &*openings_;
    return Status::Ok();
  }

  Connection& conn_;
  std::string_view json_;
  PermissionContext ctx_;
  std::optional<Json> sent_users_;
  std::optional<Json> sent_moves_;
  std::optional<OpeningCosts> openings_;
  bool admins_checked_ = false;
};

}  // namespace

Result<Json> load_db(Db& db, AuthState& auth) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Result<std::string> doc = db.with([](Connection& conn) { return read_document(conn); });
  if (!doc.ok()) return doc.error();
  return Json(std::move(doc).value());
}

void after_load_db(Db& db) {
  // While the page reads the answer: on this thread alone, so the page's
  // reading keeps the other cores and the memory they fill.
  (void)db.with([](Connection& conn) {
    store_shadow(conn).remember_rows_if_sent(false);
    return Status::Ok();
  });
}

Result<Json> save_db(Db& db, AuthState& auth, const std::string& json) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  int role = role_code(user.value().role);
  Status saved = db.with([&](Connection& conn) -> Status {
    Result<std::optional<Json>> settings = stored_settings(conn);
    if (!settings.ok()) return settings.error();
    SaveRules rules(conn, json, permission_context(role, settings.value()));
    return write_document(conn, json,
                          [&rules](const std::string& key, const std::optional<Json>& old_value,
                                   const std::optional<Json>& new_value) {
                            return rules.check(key, old_value, new_value);
                          },
                          rules.reads());
  });
  if (!saved.ok()) return saved.error();
  return Json(nullptr);
}

}  // namespace pdv
