#include "store/migrations.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "json/json_strict_equal.h"
#include "store/document.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "store/store_shadow.h"
#include "store/user_secrets.h"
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

constexpr std::string_view kCopyPrefix = "pre-sqlite-migration-";
constexpr std::string_view kCopySuffix = ".json";
// How many left-out elements the note names one by one.
constexpr size_t kNamedLeftOut = 20;

// The records of one collection member as a list: a list loses the
// elements that are not records, an object (an empty collection written
// as {} by the oldest versions) gives its values; anything else gives no
// record. What is left out is named in "left_out".
Json records_of(const std::string& key, const Json& value, std::vector<std::string>& left_out) {
  Json out = Json::array();
  if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i].is_object()) {
        out.push_back(value[i]);
      } else {
        left_out.push_back("'" + key + "'[" + std::to_string(i) + "]");
      }
    }
  } else if (value.is_object()) {
    for (const auto& [member, record] : value.items()) {
      if (record.is_object()) {
        out.push_back(record);
      } else {
        left_out.push_back("'" + key + "'." + member);
      }
    }
  } else {
    left_out.push_back("'" + key + "'");
  }
  return out;
}

struct Movable {
  std::string text;
  std::vector<std::string> left_out;
};

// "legacy_text" as the tables can take it (see records_of); unchanged
// when it is no JSON object, for the save to refuse with its own text.
Movable movable_legacy(const std::string& legacy_text) {
  Movable move{legacy_text, {}};
  Result<Json> doc = parse_json(legacy_text);
  if (!doc.ok() || !doc.value().is_object()) return move;
  bool changed = false;
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    std::string key(spec.doc_key);
    auto it = doc.value().find(key);
    if (it == doc.value().end() || it->is_null()) continue;
    if (it->is_array() &&
        std::all_of(it->begin(), it->end(), [](const Json& e) { return e.is_object(); })) {
      continue;
    }
    *it = records_of(key, *it, move.left_out);
    changed = true;
  }
  if (changed) move.text = canonical_text(doc.value());
  return move;
}

// The copies of earlier tries of this step.
std::vector<std::filesystem::path> legacy_copies(const std::filesystem::path& backups_dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(backups_dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with(kCopyPrefix) && name.ends_with(kCopySuffix)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The one copy of "legacy" in "backups_dir": an earlier try's copy of the
// same bytes when there is one (its twins, which older versions left at
// every start, are removed), else a new file.
Result<std::filesystem::path> keep_legacy_copy(const std::filesystem::path& backups_dir,
                                               const std::string& legacy) {
  std::optional<std::filesystem::path> kept;
  for (const std::filesystem::path& file : legacy_copies(backups_dir)) {
    Result<std::string> text = read_whole_file(file);
    if (!text.ok() || text.value() != legacy) continue;
    if (!kept) {
      kept = file;
      continue;
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
  if (kept) return *kept;
  Status dirs = make_private_dirs(backups_dir);
  if (!dirs.ok()) return dirs.error();
  std::filesystem::path copy = backups_dir / (std::string(kCopyPrefix) + std::to_string(now_ms()) +
                                              std::string(kCopySuffix));
  Status copied = write_whole_file(copy, legacy);
  if (!copied.ok()) return copied.error();
  return copy;
}

// What the note on a move says of the elements left out of it.
std::string left_out_note(const std::vector<std::string>& left_out,
                          const std::filesystem::path& copy) {
  std::string names;
  for (size_t i = 0; i < left_out.size() && i < kNamedLeftOut; ++i) {
    names += (i ? ", " : "") + left_out[i];
  }
  if (left_out.size() > kNamedLeftOut) {
    names += " e mais " + std::to_string(left_out.size() - kNamedLeftOut);
  }
  return "Dados da versão antiga: " + std::to_string(left_out.size()) +
         (left_out.size() == 1 ? " item que não é um registro ficou"
                               : " itens que não são registros ficaram") +
         " fora das tabelas (" + names + "); estão guardados em " + copy.filename().string() +
         ", na pasta de backups.";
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

Status run_version_steps(Connection& conn, const std::filesystem::path& backups_dir,
                         const MigrationNote& note) {
  Result<int64_t> version = conn.query_int64("PRAGMA user_version");
  if (!version.ok()) return version.error();
  int64_t v = version.value();
  if (v >= SCHEMA_VERSION) return Status::Ok();
  if (v <= 0) {
    Result<LegacyMove> legacy = migrate_legacy_kv(conn, backups_dir);
    if (!legacy.ok()) return legacy.error();
    Status set = conn.exec("PRAGMA user_version = 1");
    if (!set.ok()) return set;
    if (!legacy.value().left_out.empty() && note) {
      note(left_out_note(legacy.value().left_out, legacy.value().copy));
    }
  }
  Status pins = migrate_pins_to_user_secrets(conn);
  if (!pins.ok()) return pins;
  return conn.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
}

Result<LegacyMove> migrate_legacy_kv(Connection& conn, const std::filesystem::path& backups_dir) {
  std::string legacy;
  {
    Result<Statement> stmt = conn.prepare("SELECT value FROM kv WHERE key = 'main'");
    if (!stmt.ok()) return stmt.error();
    Result<bool> row = stmt.value().step();
    if (!row.ok()) return row.error();
    if (!row.value()) return LegacyMove{};
    legacy = stmt.value().column_text(0);
  }
  if (is_blank(legacy)) return LegacyMove{};
  Result<std::filesystem::path> copy = keep_legacy_copy(backups_dir, legacy);
  if (!copy.ok()) return copy.error();
  Movable move = movable_legacy(legacy);
  Status written = write_document(conn, move.text, allow_all, CheckReads::kKindsOnly);
  if (!written.ok()) return written.error();
  // Read back from the tables themselves, not from what the save remembers.
  store_shadow(conn).forget();
  Result<std::string> back = read_document(conn);
  if (!back.ok()) return back.error();
  if (!documents_equal(move.text, back.value())) {
    Status wiped = wipe_store(conn);
    if (!wiped.ok()) return wiped.error();
    return Error::Internal(kVerificationFailed);
  }
  std::string kept = without_plain_pins(legacy);
  if (kept != legacy) {
    Status rewritten = write_file_atomically(copy.value(), kept);
    if (!rewritten.ok()) return rewritten.error();
  }
  Status renamed = keep_legacy_row(conn, kept);
  if (!renamed.ok()) return renamed.error();
  return LegacyMove{std::move(move.left_out), copy.value()};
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
