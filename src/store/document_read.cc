// read_document and export_document_with_pins: the document rebuilt from
// the tables, and its backup form.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "store/document.h"
#include "store/user_secrets.h"
#include "util/canonical_json.h"

namespace pdv {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// {"key":value,...} from canonical member texts, keys in byte order.
std::string assemble_root(Members& members) {
  std::sort(members.begin(), members.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t size = 2;
  for (const auto& [key, text] : members) size += key.size() + text.size() + 4;
  std::string out;
  out.reserve(size);
  out += '{';
  for (size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out += ',';
    out += canonical_text(Json(members[i].first));
    out += ':';
    out += members[i].second;
  }
  out += '}';
  return out;
}

// An operator record without its PIN members, as canonical text.
std::string without_pins(Json record) {
  if (record.is_object()) {
    record.erase("pin");
    record.erase("pinHash");
  }
  return canonical_text(record);
}

Result<std::string> read_collection(Connection& conn, const CollectionSpec& spec) {
  Result<Statement> stmt =
      conn.prepare("SELECT data FROM " + std::string(spec.table) + " ORDER BY pos " +
                   (spec.reversed ? "DESC" : "ASC"));
  if (!stmt.ok()) return stmt.error();
  bool users = spec.doc_key == "users";
  std::string out = "[";
  for (bool first = true;; first = false) {
    Result<bool> row = stmt.value().step();
    if (!row.ok()) return row.error();
    if (!row.value()) break;
    if (!first) out += ',';
    // Rows this host wrote are already canonical; anything else (an older
    // version, another program) is brought to the canonical form here.
    Result<std::string> text = canonicalize_json(stmt.value().column_text(0));
    if (!text.ok()) return text.error();
    if (users) {
      out += without_pins(parse_json(text.value()).value());
    } else {
      out += text.value();
    }
  }
  out += ']';
  return out;
}

}  // namespace

Result<std::string> read_document(Connection& conn) {
  Result<int64_t> count = conn.query_int64("SELECT COUNT(*) FROM meta");
  if (!count.ok()) return count.error();
  if (count.value() == 0) return std::string();
  Members members;
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    Result<std::string> list = read_collection(conn, spec);
    if (!list.ok()) return list.error();
    members.emplace_back(std::string(spec.doc_key), std::move(list).value());
  }
  Result<Statement> meta = conn.prepare("SELECT key, value FROM meta");
  if (!meta.ok()) return meta.error();
  for (;;) {
    Result<bool> row = meta.value().step();
    if (!row.ok()) return row.error();
    if (!row.value()) break;
    std::string key = meta.value().column_text(0);
    bool collection = std::any_of(COLLECTION_SPECS.begin(), COLLECTION_SPECS.end(),
                                  [&](const CollectionSpec& s) { return s.doc_key == key; });
    if (collection) continue;
    Result<std::string> value = canonicalize_json(meta.value().column_text(1));
    if (!value.ok()) return value.error();
    members.emplace_back(std::move(key), std::move(value).value());
  }
  return assemble_root(members);
}

Result<std::string> export_document_with_pins(Connection& conn, std::string_view text) {
  Result<CanonicalDocument> parsed = canonicalize_document(text);
  if (!parsed.ok()) return parsed.error();
  if (!parsed.value().root_is_object) return canonicalize_json(text);
  Members members;
  for (CanonicalMember& m : parsed.value().members) {
    if (m.key != "users" || !m.is_array) {
      members.emplace_back(std::move(m.key), std::move(m.text));
      continue;
    }
    // A plain PIN or a hash planted in the document never reaches a backup:
    // only the hashes this host keeps are written.
    Json users = parse_json(m.text).value();
    for (Json& record : users) {
      if (!record.is_object()) continue;
      record.erase("pin");
      record.erase("pinHash");
      auto id = record.find("id");
      if (id == record.end() || !id->is_string()) continue;
      Result<std::optional<std::string>> hash = user_pin_hash(conn, id->get<std::string>());
      if (!hash.ok()) return hash.error();
      if (hash.value()) record["pinHash"] = *hash.value();
    }
    members.emplace_back("users", canonical_text(users));
  }
  return assemble_root(members);
}

}  // namespace pdv
