// read_document and export_document_with_pins: the document rebuilt from
// the tables, and its backup form.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "store/document.h"
#include "store/store_shadow.h"
#include "store/user_secrets.h"
#include "util/canonical_json.h"
#include "util/huge_pages.h"
#include "util/parallel.h"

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

// An operator record without its PIN members, as canonical text; with
// "pins", carrying the PIN hash this host keeps for it instead.
Result<std::string> operator_text(Json record, Connection* pins) {
  if (record.is_object()) {
    record.erase("pin");
    record.erase("pinHash");
    auto id = record.find("id");
    if (pins != nullptr && id != record.end() && id->is_string()) {
      Result<std::optional<std::string>> hash = user_pin_hash(*pins, id->get<std::string>());
      if (!hash.ok()) return hash.error();
      if (hash.value()) record["pinHash"] = *hash.value();
    }
  }
  return canonical_text(record);
}

// The canonical text of each row, in order, or the reason it has none:
// empty where the row's own text is canonical, as rows this host wrote are;
// anything else (an older version, another program) is rewritten here, on
// all cores. A row found canonical is remembered as such.
std::vector<Result<std::string>> rewritten_rows(const std::vector<ShadowRow*>& rows) {
  std::vector<Result<std::string>> texts(rows.size(), std::string());
  parallel_ranges(rows.size(), 2000, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      ShadowRow& row = *rows[i];
      if (row.canonical) continue;
      texts[i] = canonicalize_json(row.text);
      if (texts[i].ok() && texts[i].value() == row.text) {
        row.canonical = true;
        texts[i] = std::string();
      }
    }
  });
  return texts;
}

// Appends the collection as a JSON array in stored order. "order" holds its
// rows in that order when a save or a load already put them so; otherwise
// it is filled here.
Status append_collection(ShadowRows& rows, const CollectionSpec& spec,
                         std::vector<ShadowEntry*>& order, Connection* pins, std::string& out) {
  if (order.size() != rows.size()) {
    order.clear();
    order.reserve(rows.size());
    for (ShadowEntry& entry : rows) order.push_back(&entry);
    std::sort(order.begin(), order.end(), [&](const ShadowEntry* a, const ShadowEntry* b) {
      if (a->second.pos != b->second.pos) {
        return spec.reversed ? a->second.pos > b->second.pos : a->second.pos < b->second.pos;
      }
      return a->first < b->first;
    });
    for (size_t i = 0; i < order.size(); ++i) order[i]->second.order_index = i;
  }
  std::vector<ShadowRow*> in_order;
  in_order.reserve(order.size());
  for (ShadowEntry* entry : order) in_order.push_back(&entry->second);
  std::vector<Result<std::string>> rewritten = rewritten_rows(in_order);
  bool users = spec.doc_key == "users";
  out += '[';
  for (size_t i = 0; i < in_order.size(); ++i) {
    if (!rewritten[i].ok()) return rewritten[i].error();
    if (i > 0) out += ',';
    const std::string& other = rewritten[i].value();
    std::string_view text = other.empty() ? std::string_view(in_order[i]->text) : other;
    if (users) {
      Result<std::string> record = operator_text(parse_json(text).value(), pins);
      if (!record.ok()) return record.error();
      out += record.value();
    } else {
      out += text;
    }
  }
  out += ']';
  return Status::Ok();
}

// No row in any table: no document was ever saved. A save may leave out
// every root member but the collections (an administrator's save without
// "settings"); what it stored still reads back, its missing members for
// the page to fill with their defaults.
bool holds_nothing(const StoreShadow& shadow) {
  if (!shadow.meta.empty()) return false;
  for (const ShadowRows& rows : shadow.rows) {
    if (!rows.empty()) return false;
  }
  return true;
}

// The whole document from the shadow, written straight into one text: the
// collections and the other root members in ascending key order. With
// "pins" the operators carry their stored PIN hashes.
Result<std::string> assemble_document(StoreShadow& shadow, Connection* pins) {
  if (holds_nothing(shadow)) return std::string();
  // Each root member: its key and either a collection or a meta text.
  struct Part {
    std::string key;
    int collection;
    const std::string* meta;
  };
  std::vector<Part> parts;
  size_t size = 2;
  for (size_t i = 0; i < COLLECTION_SPECS.size(); ++i) {
    parts.push_back({std::string(COLLECTION_SPECS[i].doc_key), static_cast<int>(i), nullptr});
    for (const auto& [id, row] : shadow.rows[i]) size += row.text.size() + 1;
  }
  for (const auto& [key, text] : shadow.meta) {
    if (is_collection_key(key)) continue;
    parts.push_back({key, -1, &text});
    size += text.size() + key.size() + 4;
  }
  std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.key < b.key; });
  std::string out;
  out.reserve(size + 64 * parts.size());
  prefer_huge_pages(out.data(), out.capacity());
  out += '{';
  for (size_t p = 0; p < parts.size(); ++p) {
    if (p > 0) out += ',';
    out += canonical_text(Json(parts[p].key));
    out += ':';
    if (parts[p].collection >= 0) {
      size_t i = static_cast<size_t>(parts[p].collection);
      Status added =
          append_collection(shadow.rows[i], COLLECTION_SPECS[i], shadow.order[i], pins, out);
      if (!added.ok()) return added.error();
    } else {
      Result<std::string> value = canonicalize_json(*parts[p].meta);
      if (!value.ok()) return value.error();
      out += value.value();
    }
  }
  out += '}';
  return out;
}

Result<std::string> read_stored(Connection& conn, bool with_pins) {
  Connection* pins = with_pins ? &conn : nullptr;
  if (conn.in_transaction()) {
    // Inside someone else's transaction: read the tables as they stand.
    StoreShadow stored;
    Status read = stored.reload(conn);
    if (!read.ok()) return read.error();
    return assemble_document(stored, pins);
  }
  StoreShadow& shadow = store_shadow(conn);
  Result<std::string> doc = std::string();
  Status done = shadow.transaction(conn, [&]() -> Status {
    doc = assemble_document(shadow, pins);
    return doc.ok() ? Status::Ok() : Status(doc.error());
  });
  if (!done.ok()) return done.error();
  if (!with_pins) shadow.rows_sent();
  return doc;
}

}  // namespace

Result<std::string> read_document(Connection& conn) { return read_stored(conn, false); }

Status prepare_shadow(Connection& conn) {
  StoreShadow& shadow = store_shadow(conn);
  return shadow.transaction(conn, [&]() -> Status {
    Result<std::string> doc = assemble_document(shadow, nullptr);
    return doc.ok() ? Status::Ok() : Status(doc.error());
  });
}

Result<std::string> read_document_with_pins(Connection& conn) { return read_stored(conn, true); }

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
