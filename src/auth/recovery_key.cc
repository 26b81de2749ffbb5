/*
 * Lets an administrator draw a recovery key and later use it to set a new PIN without knowing the
 * old one. generate_recovery_key returns the key as text and stores its hash; reset_admin_pin
 * checks a typed key against that hash, stores the new PIN and signs the administrator in. Both
 * sides pass the key through normalize_recovery_key, so they must keep using the same form.
 * Failures are counted under the administrator's id when drawing a key and under one shared key
 * when resetting.
 */
#include "auth/recovery_key.h"

#include "auth/operators.h"
#include "auth/pin_rule.h"
#include "auth/session.h"
#include "store/db_state.h"
#include "store/user_secrets.h"
#include "util/pin_hash.h"

namespace pdv {
namespace {

constexpr char kWrongKey[] = "Chave de recuperação incorreta.";
constexpr char kNoKey[] = "Não há chave de recuperação cadastrada neste computador.";
constexpr size_t kSymbols = 16;

// Whether the key opens "user_id": the user is an administrator and a key is
// stored. Fills the administrator's record and the stored hash.
struct ResetTarget {
  std::optional<Json> record;
  bool is_admin = false;
  std::optional<std::string> key_hash;
};

// An unknown user is not an error here: "is_admin" stays false, and reset_admin_pin then answers
// as it does for a wrong key.
Result<ResetTarget> reset_target(Db& db, const std::string& user_id) {
  ResetTarget target;
  Result<std::optional<Json>> record =
      db.with([&](Connection& conn) { return user_by_id(conn, user_id); });
  if (!record.ok()) return record.error();
  target.record = std::move(record).value();
  if (target.record && target.record->is_object()) {
    auto role = target.record->find("role");
    target.is_admin = role != target.record->end() && role->is_string() &&
                      role->get<std::string>() == "admin";
  }
  Result<std::optional<std::string>> hash = db_recovery_key_hash(db);
  if (!hash.ok()) return hash.error();
  target.key_hash = std::move(hash).value();
  return target;
}

}  // namespace

// Keeps ASCII letters and digits alone, so "ab2c-d3" and "AB2C D3" both become "AB2CD3".
std::string normalize_recovery_key(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

std::vector<std::string> group_recovery_key(std::string_view symbols) {
  std::vector<std::string> groups;
  // The 16 symbols of a key make four groups; a length that is no multiple of 4 would leave a
  // shorter last group.
  for (size_t i = 0; i < symbols.size(); i += 4) groups.emplace_back(symbols.substr(i, 4));
  return groups;
}

std::string draw_recovery_symbols() {
  std::string symbols;
  // Skipped bytes can leave a batch short of 16 symbols, so batches are drawn until the key is
  // full.
  while (symbols.size() < kSymbols) {
    for (uint8_t b : random_bytes(kSymbols)) {
      // 248 = 8 x 31: bytes above it would favour the first symbols.
      if (b >= 248 || symbols.size() == kSymbols) continue;
      symbols += kRecoveryAlphabet[b % 31];
    }
  }
  return symbols;
}

// An open administrator session is not enough: the PIN is asked again. Wrong ones count against
// the same id as login, so failures in both places add up to one lock.
Result<Json> generate_recovery_key(Db& db, AuthState& auth, const std::string& pin) {
  Result<SessionUser> admin = require_role(auth, {kRoleAdmin});
  if (!admin.ok()) return admin.error();
  const std::string& id = admin.value().id;
  Status allowed = check_attempt_throttle(auth, id);
  if (!allowed.ok()) return allowed.error();
  Result<std::optional<std::string>> hash = db_user_pin_hash(db, id);
  if (!hash.ok()) return hash.error();
  std::string typed = trim_unicode_space(pin);
  // An administrator without a stored PIN is treated as a mismatch and counted.
  bool match = hash.value() && verify_pin_hash(*hash.value(), typed);
  wipe_secret(typed);
  if (!match) {
    record_failed_attempt(auth, id);
    return Error::Denied("PIN incorreto.");
  }
  clear_failed_attempts(auth, id);
  std::string symbols = draw_recovery_symbols();
  std::string shown;
  for (const std::string& group : group_recovery_key(symbols)) {
    shown += (shown.empty() ? "" : "-") + group;
  }
  // The hash is made without the dashes of the shown text, the form a typed key is reduced to
  // before it is verified.
  Result<std::string> key_hash = hash_pin(normalize_recovery_key(shown));
  wipe_secret(symbols);
  if (!key_hash.ok()) return key_hash.error();
  Status stored = db_store_recovery_key_hash(db, key_hash.value());
  if (!stored.ok()) return stored.error();
  // Returned only once the hash is stored, so the page never shows a key that could not be used.
  return Json(shown);
}

Result<Json> recovery_key_status(Db& db, AuthState& auth) {
  Result<SessionUser> admin = require_role(auth, {kRoleAdmin});
  if (!admin.ok()) return admin.error();
  Result<std::optional<std::string>> hash = db_recovery_key_hash(db);
  if (!hash.ok()) return hash.error();
  return Json(hash.value().has_value());
}

Result<Json> reset_admin_pin(Db& db, AuthState& auth, const ResetRequest& req) {
  // One counter for the whole recovery path: switching to another user id does not bring fresh
  // attempts.
  Status allowed = check_attempt_throttle(auth, kRecoveryAttemptKey);
  if (!allowed.ok()) return allowed.error();
  // From here until the hash is made, each way out wipes "pin"; a new early return has to do the
  // same.
  std::string pin = trim_unicode_space(req.pin);
  // Checked before the key, so an unacceptable new PIN neither counts as a failed attempt nor uses
  // up the key.
  Status rule = validate_pin(pin);
  if (!rule.ok()) {
    wipe_secret(pin);
    return rule.error();
  }
  Result<ResetTarget> target = reset_target(db, req.user_id);
  if (!target.ok()) {
    wipe_secret(pin);
    return target.error();
  }
  if (!target.value().is_admin || !target.value().key_hash) {
    wipe_secret(pin);
    record_failed_attempt(auth, kRecoveryAttemptKey);
    // With a key stored, a user who is no administrator gets the wrong-key text, which does not
    // tell the two cases apart.
    return Error::Denied(target.value().key_hash ? kWrongKey : kNoKey);
  }
  std::string key = normalize_recovery_key(req.key);
  bool match = verify_pin_hash(*target.value().key_hash, key);
  wipe_secret(key);
  if (!match) {
    wipe_secret(pin);
    record_failed_attempt(auth, kRecoveryAttemptKey);
    return Error::Denied(kWrongKey);
  }
  // Hashed before anything is stored: if hashing fails, the old PIN and the recovery key remain as
  // they were.
  Result<std::string> hash = hash_pin(pin);
  wipe_secret(pin);
  if (!hash.ok()) return hash.error();
  Status stored = store_pin_and_consume_recovery_key(db, req.user_id, hash.value());
  if (!stored.ok()) return stored.error();
  clear_failed_attempts(auth, kRecoveryAttemptKey);
  // The operator's own count goes too, or a lock from earlier wrong PINs would still block login
  // with the new one.
  clear_failed_attempts(auth, req.user_id);
  SessionUser user = session_from_record(req.user_id, target.value().record);
  user.role = "admin";
  set_session(auth, user);
  return session_user_json(user);
}

}  // namespace pdv
