/*
 * Answers the sign-in requests of the page. Each command reads or writes operator rows and PIN
 * hashes inside db.with, and the ones that sign somebody in (login, bootstrap_admin,
 * setup_first_pin) end by putting the user in the AuthState session and returning it as JSON. PINs
 * are hashed and verified outside the db.with callbacks, so that slow work does not hold the
 * connection. Wrong PINs are counted per operator id in AuthState: login checks and raises the
 * count, and a successful login or set_user_pin clears it.
 */
#include "auth/login_commands.h"

#include "auth/operators.h"
#include "auth/pin_rule.h"
#include "auth/session.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/operator_counts.h"
#include "store/stored_users.h"
#include "store/user_secrets.h"
#include "util/pin_hash.h"

namespace pdv {
namespace {

constexpr char kUserNotFound[] = "Operador não encontrado.";

// A PIN trimmed, checked against the rule and hashed, before any lock.
// The plain copy is wiped either way.
Result<std::string> new_pin_hash(const std::string& typed) {
  // Trimmed here just as login trims what is typed, so a PIN stored with stray spaces around it
  // still matches later.
  std::string pin = trim_unicode_space(typed);
  Status rule = validate_pin(pin);
  if (!rule.ok()) {
    wipe_secret(pin);
    return rule.error();
  }
  Result<std::string> hash = hash_pin(pin);
  wipe_secret(pin);
  return hash;
}

// What login needs of one operator. An empty "hash" means the operator exists but has no PIN yet.
struct StoredLogin {
  std::optional<Json> record;
  std::optional<std::string> hash;
};

// Both reads share one callback, so the record and the hash belong to the same moment. A missing
// or unreadable row is an error, while a missing hash is a normal result that login handles.
Result<StoredLogin> read_login(Db& db, const std::string& user_id) {
  return db.with([&](Connection& conn) -> Result<StoredLogin> {
    Result<std::optional<Json>> record = user_by_id(conn, user_id);
    if (!record.ok()) return record.error();
    if (!record.value()) return Error::NotFound(kUserNotFound);
    Result<std::optional<std::string>> hash = user_pin_hash(conn, user_id);
    if (!hash.ok()) return hash.error();
    return StoredLogin{std::move(record).value(), std::move(hash).value()};
  });
}

// Counting inside the caller's transaction keeps the "no operator yet" check and the insert
// together: a second bootstrap finds one row and is denied.
Status insert_admin(Connection& conn, const SessionUser& admin, const std::string& hash) {
  Result<int64_t> users = count_users(conn);
  if (!users.ok()) return users.error();
  if (users.value() > 0) return Error::Denied("Já existe um operador cadastrado.");
  Json record{{"id", admin.id}, {"name", admin.name}, {"role", admin.role}};
  Status done = append_user(conn, admin.id, canonical_text(record), admin.name, admin.role);
  if (!done.ok()) return done;
  return store_pin_hash(conn, admin.id, hash);
}

}  // namespace

// The throttle comes first, so a locked id is refused before any read or hash check, even with the
// right PIN. An unknown id or an operator without a PIN returns early and is not counted; a
// failure is recorded just for a PIN that does not match.
Result<Json> login(Db& db, AuthState& auth, const PinRequest& req) {
  Status allowed = check_attempt_throttle(auth, req.user_id);
  if (!allowed.ok()) return allowed.error();
  Result<StoredLogin> stored = read_login(db, req.user_id);
  if (!stored.ok()) return stored.error();
  if (!stored.value().hash) {
    // The same rule that setup_first_pin applies, so the fixed code PIN_SETUP_REQUIRED is returned
    // just when that command would accept this id.
    Result<bool> setup =
        db.with([&](Connection& conn) { return can_setup_first_pin(conn, req.user_id); });
    if (!setup.ok()) return setup.error();
    if (setup.value()) return Error::Denied("PIN_SETUP_REQUIRED");
    return Error::Denied("Este operador ainda não tem PIN. Peça ao administrador para cadastrá-lo.");
  }
  std::string pin = trim_unicode_space(req.pin);
  bool match = verify_pin_hash(*stored.value().hash, pin);
  wipe_secret(pin);
  if (!match) {
    record_failed_attempt(auth, req.user_id);
    return Error::Denied("PIN incorreto.");
  }
  // Four wrong PINs followed by the right one leave no count, so the next mistake is number one
  // again.
  clear_failed_attempts(auth, req.user_id);
  SessionUser user = session_from_record(req.user_id, stored.value().record);
  set_session(auth, user);
  return session_user_json(user);
}

Result<Json> login_info(Db& db) {
  return db.with([](Connection& conn) { return read_login_info(conn); });
}

Result<Json> bootstrap_admin(Db& db, AuthState& auth, const std::string& name,
                             const std::string& pin) {
  Result<std::string> hash = new_pin_hash(pin);
  if (!hash.ok()) return hash.error();
  // The id is drawn before the transaction because the row, the PIN hash and the session must all
  // carry the same one.
  SessionUser admin{new_operator_id(), trim_unicode_space(name), "admin"};
  if (admin.name.empty()) admin.name = "Administrador";
  // One transaction: the row never stays without its PIN.
  Status created = db.with([&](Connection& conn) {
    return in_transaction(conn, [&] { return insert_admin(conn, admin, hash.value()); });
  });
  if (!created.ok()) return created.error();
  // Reached only after the transaction succeeded; a refused bootstrap leaves the current session
  // as it was.
  set_session(auth, admin);
  return session_user_json(admin);
}

Result<Json> setup_first_pin(Db& db, AuthState& auth, const PinRequest& req) {
  Result<std::string> hash = new_pin_hash(req.pin);
  if (!hash.ok()) return hash.error();
  Result<std::optional<Json>> record =
      db.with([&](Connection& conn) -> Result<std::optional<Json>> {
        // The rule is checked in the same callback that stores the hash, so no other command can
        // give an administrator a PIN between the two steps.
        Result<bool> allowed = can_setup_first_pin(conn, req.user_id);
        if (!allowed.ok()) return allowed.error();
        if (!allowed.value()) {
          return Error::Denied("Não é possível definir o PIN por aqui. Peça ao administrador.");
        }
        Status stored = store_pin_hash(conn, req.user_id, hash.value());
        if (!stored.ok()) return stored.error();
        return user_by_id(conn, req.user_id);
      });
  if (!record.ok()) return record.error();
  SessionUser user = session_from_record(req.user_id, record.value());
  // The rule above has already required the role "admin"; without this line an empty record would
  // fall back to "operador".
  user.role = "admin";
  set_session(auth, user);
  return session_user_json(user);
}

Result<Json> set_user_pin(Db& db, AuthState& auth, const PinRequest& req) {
  Result<SessionUser> admin = require_role(auth, {kRoleAdmin});
  if (!admin.ok()) return admin.error();
  Result<std::string> hash = new_pin_hash(req.pin);
  if (!hash.ok()) return hash.error();
  Status stored = db.with([&](Connection& conn) -> Status {
    Result<std::optional<Json>> record = user_by_id(conn, req.user_id);
    if (!record.ok()) return record.error();
    // Without this check a hash would be stored for an id that has no operator.
    if (!record.value()) return Error::NotFound(kUserNotFound);
    return store_pin_hash(conn, req.user_id, hash.value());
  });
  if (!stored.ok()) return stored.error();
  // An operator locked out by wrong PINs can use the new one at once.
  clear_failed_attempts(auth, req.user_id);
  return Json(nullptr);
}

Result<Json> users_pin_status(Db& db, AuthState& auth) {
  Result<SessionUser> admin = require_role(auth, {kRoleAdmin});
  if (!admin.ok()) return admin.error();
  Result<std::vector<std::string>> ids =
      db.with([](Connection& conn) { return user_ids_with_pin(conn); });
  if (!ids.ok()) return ids.error();
  Json out = Json::object();
  // Operators without a PIN are left out rather than set to false, so the page must read a missing
  // id as "no PIN".
  for (const std::string& id : ids.value()) out[id] = true;
  return out;
}

}  // namespace pdv
