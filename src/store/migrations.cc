#include "store/migrations.h"

#include "store/store_shadow.h"
#include <chrono>
#include <string>
#include <vector>

#include "store/document.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "store/store_shadow.h"
#include "store/user_secrets.h"
#include "util/canonical_json.h"
#include "util/files.h"
#include "util/pin_hash.h"
#include "util/pin_text.h"

namespace pdv {
namespace {

constexpr char kVerificationFailed[] =
    "a verificação da migração falhou; os dados originais foram mantidos";

bool is_blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// "text" without any plain "pin" in its operator records; unchanged when
// it holds none.
std::string without_plain_pins(const std::string& text) {
  Result<Json> doc = parse_json(text);
  if (!doc.ok() || !doc.value().is_object()) return text;
  auto users = doc.value().find("users");
  if (users == doc.value().end() || !users->is_array()) return text;
  bool changed = false;
  for (Json& record : *users) {
    if (record.is_object() && record.erase("pin") > 0) changed = true;
  }
  return changed ? canonical_text(doc.value()) : text;
}

// Renames the verified legacy row, its PINs taken out, in one transaction.
Status keep_legacy_row(Connection& conn, const std::string& value) {
  return in_transaction(conn, [&]() -> Status {
    Status del = conn.exec("DELETE FROM kv WHERE key = 'legacy_main'");
    if (!del.ok()) return del;
    Result<Statement> upd =
        conn.prepare("UPDATE kv SET key = 'legacy_main', value = ?1 WHERE key = 'main'");
    if (!upd.ok()) return upd.error();
    Status s = upd.value().bind_text(1, value);
    if (s.ok()) s = upd.value().run();
    return s;
  });
}

}  // namespace

Status run_version_steps(Connection& conn, const std::filesystem::path& backups_dir) {
  Result<int64_t> version = conn.query_int64("PRAGMA user_version");
  if (!version.ok()) return version.error();
  int64_t v = version.value();
  if (v >= SCHEMA_VERSION) return Status::Ok();
  if (v <= 0) {
    Status legacy = migrate_legacy_kv(conn, backups_dir);
    if (!legacy.ok()) return legacy;
    Status set = conn.exec("PRAGMA user_version = 1");
    if (!set.ok()) return set;
  }
  Status pins = migrate_pins_to_user_secrets(conn);
  if (!pins.ok()) return pins;
  return conn.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
}

Status migrate_legacy_kv(Connection& conn, const std::filesystem::path& backups_dir) {
  std::string legacy;
  {
    Result<Statement> stmt = conn.prepare("SELECT value FROM kv WHERE key = 'main'");
    if (!stmt.ok()) return stmt.error();
    Result<bool> row = stmt.value().step();
    if (!row.ok()) return row.error();
    if (!row.value()) return Status::Ok();
    legacy = stmt.value().column_text(0);
  }
  if (is_blank(legacy)) return Status::Ok();
  Status dirs = make_private_dirs(backups_dir);
  if (!dirs.ok()) return dirs;
  std::filesystem::path copy =
      backups_dir / ("pre-sqlite-migration-" + std::to_string(now_ms()) + ".json");
  Status copied = write_whole_file(copy, legacy);
  if (!copied.ok()) return copied;
  Status written = write_document(conn, legacy, allow_all, CheckReads::kKindsOnly);
  if (!written.ok()) return written;
  // Read back from the tables themselves, not from what the save remembers.
  store_shadow(conn).forget();
  Result<std::string> back = read_document(conn);
  if (!back.ok()) return back.error();
  if (!documents_equal(legacy, back.value())) {
    Status wiped = wipe_store(conn);
    if (!wiped.ok()) return wiped;
    return Error::Internal(kVerificationFailed);
  }
  std::string kept = without_plain_pins(legacy);
  if (kept != legacy) {
    Status rewritten = write_file_atomically(copy, kept);
    if (!rewritten.ok()) return rewritten;
  }
  return keep_legacy_row(conn, kept);
}

std::optional<Json> normalize_for_compare(std::string_view text) {
  Result<Json> parsed = parse_json(text);
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  Json doc = std::move(parsed).value();
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    std::string key(spec.doc_key);
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) doc[key] = Json::array();
  }
  Json& users = doc["users"];
  if (users.is_array()) {
    for (Json& record : users) {
      if (!record.is_object()) continue;
      record.erase("pin");
      record.erase("pinHash");
    }
  }
  return doc;
}

bool documents_equal(std::string_view a, std::string_view b) {
  std::optional<Json> na = normalize_for_compare(a);
  std::optional<Json> nb = normalize_for_compare(b);
  return na && nb && json_strict_equal(*na, *nb);
}

Status migrate_pins_to_user_secrets(Connection& conn) {
  Result<std::vector<std::pair<std::string, std::string>>> rows = user_rows(conn);
  if (!rows.ok()) return rows.error();
  return in_transaction(conn, [&]() -> Status {
    for (const auto& [id, data] : rows.value()) {
      Result<Json> parsed = parse_json(data);
      if (!parsed.ok() || !parsed.value().is_object()) continue;
      Json record = std::move(parsed).value();
      Json pin = record.contains("pin") ? record["pin"] : Json();
      size_t removed = record.erase("pin") + record.erase("pinHash");
      if (removed == 0) continue;
      // Trimmed as sign-in trims what is typed; a PIN that breaks the rule
      // is dropped, and the first-PIN screen or the administrator gives one.
      std::optional<std::string> plain;
      if (pin.is_string()) {
        Result<std::string> trimmed = trimmed_pin(pin.get_ref<const std::string&>());
        wipe_secret(pin.get_ref<std::string&>());
        if (trimmed.ok()) plain = std::move(trimmed).value();
      }
      if (plain) {
        Result<std::string> hash = hash_pin(*plain);
        wipe_secret(*plain);
        if (!hash.ok()) return hash.error();
        Status stored = store_pin_hash(conn, id, hash.value());
        if (!stored.ok()) return stored;
      }
      Result<Statement> upd = conn.prepare("UPDATE users SET data = ?1 WHERE id = ?2");
      if (!upd.ok()) return upd.error();
      Status s = upd.value().bind_text(1, canonical_text(record));
      if (s.ok()) s = upd.value().bind_text(2, id);
      if (s.ok()) s = upd.value().run();
      if (!s.ok()) return s;
    }
    return Status::Ok();
  });
}

}  // namespace pdv
