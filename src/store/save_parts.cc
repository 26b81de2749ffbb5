/*
 * Carries operator PINs from incoming records to user_secrets and does the bookkeeping of a save.
 * take_pins strips the PINs from the record texts and queues them; write_pins later checks, hashes
 * and stores what changed. The other functions read and count the revision in kv, run statements
 * on meta rows and bring the in-memory member texts up to date.
 */
#include "store/save_parts.h"

#include "store/user_secrets.h"
#include "util/pin_hash.h"
#include "util/pin_text.h"

namespace pdv {

PendingPinsWipe::~PendingPinsWipe() {
  for (PendingPin& pin : pending) wipe_secret(pin.plain);
}

std::optional<Json> parse_stored(std::string_view text) {
  Result<Json> parsed = parse_json(text);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

// Gives one text per element in the same order, so an index into "users" also fits the result. An
// element that is not an object passes through as it is.
std::vector<std::string> take_pins(const CanonicalMember& users,
                                   std::vector<PendingPin>& pending) {
  std::vector<std::string> texts;
  texts.reserve(users.element_count());
  for (size_t i = 0; i < users.element_count(); ++i) {
    std::string_view element = users.element(i);
    if (element.empty() || element[0] != '{') {
      texts.emplace_back(element);
      continue;
    }
    Json record = parse_json(element).value();
    Json pin = record.contains("pin") ? record["pin"] : Json();
    Json pin_hash = record.contains("pinHash") ? record["pinHash"] : Json();
    record.erase("pin");
    record.erase("pinHash");
    texts.push_back(canonical_text(record));
    auto id = record.find("id");
    if (id == record.end() || !id->is_string()) continue;
    // A plain PIN wins over a hash: when both are set the hash is ignored, even if the PIN then
    // breaks the rule. An empty "pin" lets the hash count.
    if (pin.is_string() && !pin.get_ref<const std::string&>().empty()) {
      // Hashed as sign-in will compare it: trimmed. One that breaks the PIN
      // rule is not kept, and the operator is left without a PIN.
      Result<std::string> plain = trimmed_pin(pin.get_ref<const std::string&>());
      if (plain.ok()) pending.push_back({id->get<std::string>(), std::move(plain).value(), ""});
    } else if (pin_hash.is_string()) {
      const std::string& h = pin_hash.get_ref<const std::string&>();
      if (h.size() >= 7 && h.rfind("$argon2", 0) == 0 && pin_hash_acceptable(h)) {
        pending.push_back({id->get<std::string>(), "", h});
      }
    }
    if (pin.is_string()) wipe_secret(pin.get_ref<std::string&>());
  }
  return texts;
}

std::string in_quotes(std::string_view key) { return "'" + std::string(key) + "'"; }

// A plain PIN is hashed only once its change has passed the check, so a
// refused save costs no hashing.
Status write_pins(Connection& conn, std::vector<PendingPin>& pending, const SaveCheck& check) {
  for (PendingPin& pin : pending) {
    Result<std::optional<std::string>> stored = user_pin_hash(conn, pin.id);
    if (!stored.ok()) return stored.error();
    // Only a taken-over hash can be compared here. A plain PIN goes on to the check even if it
    // equals the stored one.
    if (pin.plain.empty() && stored.value() == pin.hash) continue;
    Status ok = check("userSecrets", std::nullopt, Json{{"id", pin.id}});
    if (!ok.ok()) return ok;
    if (!pin.plain.empty()) {
      Result<std::string> hashed = hash_pin(pin.plain);
      // Done before the result is looked at, so a failed hashing leaves no plain text in this
      // entry either.
      wipe_secret(pin.plain);
      if (!hashed.ok()) return hashed.error();
      pin.hash = std::move(hashed).value();
    }
    Status put = store_pin_hash(conn, pin.id, pin.hash);
    if (!put.ok()) return put;
  }
  // Relies on the users rows being written already: an operator not yet in that table would lose
  // the PIN just stored.
  return conn.exec("DELETE FROM user_secrets WHERE id NOT IN (SELECT id FROM users)");
}

const std::optional<Json>& stand_in() {
  static const std::optional<Json> kEmpty{Json::object()};
  return kEmpty;
}

Status run_meta(Connection& conn, const char* sql, const std::string& key,
                const std::string* value) {
  Result<Statement> stmt = conn.prepare(sql);
  if (!stmt.ok()) return stmt.error();
  Status s = stmt.value().bind_text(1, key);
  if (s.ok() && value != nullptr) s = stmt.value().bind_text(2, *value);
  if (s.ok()) s = stmt.value().run();
  return s;
}

Result<int64_t> stored_revision(Connection& conn) {
  Result<Statement> stmt = conn.prepare("SELECT value FROM kv WHERE key = 'revision'");
  if (!stmt.ok()) return stmt.error();
  Result<bool> row = stmt.value().step();
  if (!row.ok()) return row.error();
  if (!row.value()) return int64_t{0};
  // The value column is TEXT, and SQLite converts it on reading: '7' gives 7.
  return stmt.value().column_int64(0);
}

Status bump_revision(Connection& conn) {
  // One statement covers both cases: without a row it stores '1', and a stored '7' is cast to 7,
  // raised to 8 and written back as '8'.
  return conn.exec(
      "INSERT INTO kv (key, value) VALUES ('revision', '1') ON CONFLICT (key) DO UPDATE SET "
      "value = CAST(CAST(value AS INTEGER) + 1 AS TEXT)");
}

void apply_meta_edits(std::unordered_map<std::string, std::string>& meta,
                      std::vector<MetaEdit>& edits) {
  for (MetaEdit& edit : edits) {
    if (edit.value) {
      // Moves the text out, so "edits" is spent afterwards. For a key edited twice the later edit
      // wins.
      meta[edit.key] = std::move(*edit.value);
    } else {
      meta.erase(edit.key);
    }
  }
}

}  // namespace pdv
