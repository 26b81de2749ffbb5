// read_document and export_document_with_pins: the document rebuilt from
// the tables, and its backup form; the load that leaves out the older part
// of the long histories, and those older parts in slices.
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "store/change_write.h"
#include "json/canonical_json.h"
#include "store/document.h"
#include "store/recent_rows.h"
#include "store/record_columns.h"
#include "store/save_parts.h"
#include "store/store_shadow.h"
#include "store/user_secrets.h"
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
std::vector<Result<std::string>> rewritten_rows(std::span<ShadowRow* const> rows) {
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

// Puts the collection's rows in stored order into "order", unless a save
// or a load already put them so.
void put_in_order(ShadowRows& rows, const CollectionSpec& spec, std::vector<ShadowEntry*>& order) {
  if (order.size() == rows.size()) return;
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

// The rows of "order" from index "begin" to "end".
std::vector<ShadowRow*> rows_of(const std::vector<ShadowEntry*>& order, size_t begin, size_t end) {
  std::vector<ShadowRow*> rows;
  rows.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) rows.push_back(&order[i]->second);
  return rows;
}

// Appends "rows" as a JSON array, each in its canonical text; operator
// records ("users") as operator_text makes them.
Status append_rows(std::span<ShadowRow* const> rows, bool users, Connection* pins,
                   std::string& out) {
  std::vector<Result<std::string>> rewritten = rewritten_rows(rows);
  out += '[';
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rewritten[i].ok()) return rewritten[i].error();
    if (i > 0) out += ',';
    const std::string& other = rewritten[i].value();
    std::string_view text = other.empty() ? std::string_view(rows[i]->text) : other;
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

// The long histories a load may send from a given time on.
constexpr std::string_view kHistoryKeys[] = {"sales", "stockMoves"};

bool is_history_key(std::string_view key) {
  return std::find(std::begin(kHistoryKeys), std::end(kHistoryKeys), key) != std::end(kHistoryKeys);
}

// Whether the canonical record "text" has a member "key" that is a number
// from "recent_from" on.
bool recent(std::string_view text, int64_t recent_from, std::string_view key = "at") {
  SqlValue at = canonical_to_sql_value(canonical_member(text, key), ColumnKind::kNumber);
  if (const int64_t* i = std::get_if<int64_t>(&at)) return *i >= recent_from;
  if (const double* d = std::get_if<double>(&at)) return *d >= static_cast<double>(recent_from);
  return false;
}

// The index of the first of "rows" that is recent, rows.size() when none
// is. Each core takes a range and stops at its first recent row, or where
// a range before it found one: a history kept in time order is read only
// up to the cut. A row that must be read and is no JSON fails the search.
Result<size_t> first_recent(std::span<ShadowRow* const> rows, int64_t recent_from) {
  std::atomic<size_t> first{rows.size()};
  std::mutex mu;
  size_t bad_at = rows.size();
  std::optional<Error> bad;
  parallel_ranges(rows.size(), 2000, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end && i < first.load(std::memory_order_relaxed); ++i) {
      ShadowRow& row = *rows[i];
      Result<std::string> text = row.canonical ? std::string() : canonicalize_json(row.text);
      if (!text.ok()) {
        std::lock_guard<std::mutex> lock(mu);
        if (i < bad_at) {
          bad_at = i;
          bad = text.error();
        }
        return;
      }
      if (!row.canonical && text.value() == row.text) row.canonical = true;
      if (!recent(row.canonical ? std::string_view(row.text) : text.value(), recent_from)) continue;
      size_t seen = first.load(std::memory_order_relaxed);
      while (i < seen && !first.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
      }
      return;
    }
  });
  // A bad row after the cut is in the part sent, which reports it.
  if (bad && bad_at < first.load()) return *bad;
  return first.load();
}

// The canonical text of "row", or why it has none.
Result<std::string> canonical_row(const ShadowRow& row) {
  if (row.canonical) return row.text;
  return canonicalize_json(row.text);
}

// The string a canonical member text holds; none for any other value.
std::optional<std::string> member_string(std::string_view value) {
  if (value.empty() || value.front() != '"') return std::nullopt;
  Result<Json> parsed = parse_json(value);
  if (!parsed.ok() || !parsed.value().is_string()) return std::nullopt;
  return parsed.value().get<std::string>();
}

// The ids of the sales that the sales "rows" return goods of ("ret.of").
Result<std::unordered_set<std::string>> returned_sales(std::span<ShadowRow* const> rows) {
  std::unordered_set<std::string> returned;
  for (ShadowRow* row : rows) {
    Result<std::string> text = canonical_row(*row);
    if (!text.ok()) return text.error();
    std::string_view ret = canonical_member(text.value(), "ret");
    if (ret.empty()) continue;
    if (std::optional<std::string> of = member_string(canonical_member(ret, "of"))) returned.insert(*of);
  }
  return returned;
}

// The sales before the cut at "start" that the first screen reads with the
// recent ones, as a JSON array of their canonical texts in stored order:
// those cancelled from "recent_from" on, and those a recent sale returns
// goods of ("ret.of").
Result<std::string> linked_older_sales(std::span<ShadowRow* const> rows, size_t start,
                                       int64_t recent_from) {
  Result<std::unordered_set<std::string>> found_returned = returned_sales(rows.subspan(start));
  if (!found_returned.ok()) return found_returned.error();
  const std::unordered_set<std::string>& returned = found_returned.value();
  std::vector<std::vector<std::string>> found(start);
  std::mutex mu;
  std::optional<Error> bad;
  parallel_ranges(start, 2000, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      Result<std::string> text = canonical_row(*rows[i]);
      if (!text.ok()) {
        std::lock_guard<std::mutex> lock(mu);
        if (!bad) bad = text.error();
        return;
      }
      bool cancelled = recent(text.value(), recent_from, "canceledAt");
      std::optional<std::string> id;
      if (!cancelled && !returned.empty()) id = member_string(canonical_member(text.value(), "id"));
      if (cancelled || (id && returned.count(*id))) found[i].push_back(std::move(text).value());
    }
  });
  if (bad) return *bad;
  std::string out = "[";
  for (const std::vector<std::string>& texts : found) {
    for (const std::string& text : texts) {
      if (out.size() > 1) out += ',';
      out += text;
    }
  }
  out += ']';
  return out;
}

// How many rows each collection stores, for a shadow that holds only part
// of the histories (RecentRows); none for a shadow that holds every row.
using StoredCounts = std::array<size_t, COLLECTION_SPECS.size()>;

// No row in any table: no document was ever saved. A save may leave out
// every root member but the collections (an administrator's save without
// "settings"); what it stored still reads back, its missing members for
// the page to fill with their defaults.
bool holds_nothing(const StoreShadow& shadow, const StoredCounts* stored) {
  if (!shadow.meta.empty()) return false;
  for (size_t i = 0; i < shadow.rows.size(); ++i) {
    if (!shadow.rows[i].empty() || (stored && (*stored)[i] > 0)) return false;
  }
  return true;
}

// The whole document from the shadow, written straight into one text: the
// collections and the other root members in ascending key order. With
// "pins" the operators carry their stored PIN hashes. With "recent_from"
// the histories start at their first recent row, and the document comes
// in read_recent_document's envelope. "stored", for a shadow that holds of
// each history only its rows from the first recent one and some before it,
// counts every stored row: those it does not hold stand before the cut.
Result<std::string> assemble_document(StoreShadow& shadow, Connection* pins,
                                      std::optional<int64_t> recent_from = std::nullopt,
                                      const StoredCounts* stored = nullptr) {
  if (holds_nothing(shadow, stored)) return std::string();
  // Each root member: its key and either a collection or a meta text.
  struct Part {
    std::string key;
    int collection;
    const std::string* meta;
  };
  std::vector<Part> parts;
  std::array<std::vector<ShadowRow*>, COLLECTION_SPECS.size()> rows;
  std::array<size_t, COLLECTION_SPECS.size()> starts{};
  Json older = Json::object();
  std::string linked_text;
  size_t size = 2;
  for (size_t i = 0; i < COLLECTION_SPECS.size(); ++i) {
    const CollectionSpec& spec = COLLECTION_SPECS[i];
    parts.push_back({std::string(spec.doc_key), static_cast<int>(i), nullptr});
    put_in_order(shadow.rows[i], spec, shadow.order[i]);
    rows[i] = rows_of(shadow.order[i], 0, shadow.order[i].size());
    if (recent_from && is_history_key(spec.doc_key)) {
      Result<size_t> start = first_recent(rows[i], *recent_from);
      if (!start.ok()) return start.error();
      starts[i] = start.value();
      const size_t held = rows[i].size();
      const size_t not_held = stored && (*stored)[i] > held ? (*stored)[i] - held : 0;
      older[std::string(spec.doc_key)] = starts[i] + not_held;
      if (spec.doc_key == "sales") {
        Result<std::string> linked = linked_older_sales(rows[i], starts[i], *recent_from);
        if (!linked.ok()) return linked.error();
        linked_text = "{\"sales\":" + linked.value() + "}";
        size += linked_text.size() + 32;
      }
    }
    for (size_t r = starts[i]; r < rows[i].size(); ++r) size += rows[i][r]->text.size() + 1;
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
  // The note of what was left out goes beside the document, never among
  // its members, which may hold any name.
  if (recent_from) out += "{\"" + std::string(kHistoryDocumentKey) + "\":";
  out += '{';
  for (size_t p = 0; p < parts.size(); ++p) {
    if (p > 0) out += ',';
    out += canonical_text(Json(parts[p].key));
    out += ':';
    if (parts[p].collection >= 0) {
      size_t i = static_cast<size_t>(parts[p].collection);
      std::span<ShadowRow* const> sent = std::span(rows[i]).subspan(starts[i]);
      Status added = append_rows(sent, COLLECTION_SPECS[i].doc_key == "users", pins, out);
      if (!added.ok()) return added.error();
    } else {
      Result<std::string> value = canonicalize_json(*parts[p].meta);
      if (!value.ok()) return value.error();
      out += value.value();
    }
  }
  out += '}';
  if (recent_from) {
    out += ",\"" + std::string(kHistoryLinkedKey) + "\":" + linked_text;
    out += ",\"" + std::string(kHistoryOlderKey) + "\":" + canonical_text(older) + "}";
  }
  return out;
}

// The recent document read from the tables on its own, in a transaction
// of its own, while this connection's rows are still read ahead: of the
// histories only their recent part and the older sales the first screen
// reads, so the load does not wait for every older record. The same text
// as the load after the read-ahead gives.
Result<std::string> read_recent_beside_read_ahead(Connection& conn, int64_t recent_from) {
  RecentRows part;
  Result<std::string> doc = std::string();
  Status done = in_read_transaction(conn, [&]() -> Status {
    Status read = read_recent_rows(conn, recent_from, part);
    if (!read.ok()) return read;
    // Every sale held, recent or not: the older ones any of them return
    // goods of are read beside them, and the assembly picks those it links.
    ShadowRows& sales = part.rows.rows[collection_index("sales")];
    std::vector<ShadowRow*> held;
    held.reserve(sales.size());
    for (ShadowEntry& entry : sales) held.push_back(&entry.second);
    Result<std::unordered_set<std::string>> returned = returned_sales(held);
    if (!returned.ok()) return returned.error();
    Status added = add_sales_by_id(conn, returned.value(), part);
    if (!added.ok()) return added;
    doc = assemble_document(part.rows, nullptr, recent_from, &part.stored);
    return doc.ok() ? Status::Ok() : Status(doc.error());
  });
  if (!done.ok()) return done.error();
  return doc;
}

Result<std::string> read_stored(Connection& conn, bool with_pins,
                                std::optional<int64_t> recent_from = std::nullopt) {
  Connection* pins = with_pins ? &conn : nullptr;
  if (conn.in_transaction()) {
    // Inside someone else's transaction: read the tables as they stand.
    StoreShadow stored;
    Status read = stored.reload(conn);
    if (!read.ok()) return read.error();
    return assemble_document(stored, pins, recent_from);
  }
  StoreShadow& shadow = store_shadow(conn);
  Result<std::string> doc = std::string();
  if (recent_from && shadow.reading_ahead()) {
    doc = read_recent_beside_read_ahead(conn, *recent_from);
    if (doc.ok()) shadow.rows_sent(false);
    return doc;
  }
  Status done = shadow.transaction(conn, [&]() -> Status {
    doc = assemble_document(shadow, pins, recent_from);
    return doc.ok() ? Status::Ok() : Status(doc.error());
  });
  if (!done.ok()) return done.error();
  if (!with_pins) shadow.rows_sent(!recent_from);
  return doc;
}

Error out_of_range(std::string_view key, size_t from, size_t to, size_t count) {
  return Error::Invalid(std::string(kHistoryRangeText) + ": " + in_quotes(key) + " de " +
                        std::to_string(from) + " a " + std::to_string(to) + ", com " +
                        std::to_string(count) + " registros");
}

// The rows of the slice of read_history_slice, or why it is refused.
Result<std::vector<ShadowRow*>> history_rows(Connection& conn, StoreShadow& shadow, size_t c,
                                             size_t from, size_t to, std::string_view page) {
  Status current = page_base_current(conn, page);
  if (!current.ok()) return current.error();
  const CollectionSpec& spec = COLLECTION_SPECS[c];
  put_in_order(shadow.rows[c], spec, shadow.order[c]);
  const size_t count = shadow.order[c].size();
  if (from > to || to > count) return out_of_range(spec.doc_key, from, to, count);
  return rows_of(shadow.order[c], from, to);
}

}  // namespace

Result<std::string> read_document(Connection& conn) { return read_stored(conn, false); }

Result<std::string> read_recent_document(Connection& conn, int64_t recent_from) {
  return read_stored(conn, false, recent_from);
}

Result<std::string> read_history_slice(Connection& conn, std::string_view key, size_t from,
                                       size_t to, std::string_view page) {
  const size_t c = collection_index(key);
  if (c == COLLECTION_SPECS.size() || !is_history_key(key)) {
    return Error::Invalid(std::string(kHistoryRangeText) + ": " + in_quotes(key) +
                          " não é um histórico");
  }
  StoreShadow& shadow = store_shadow(conn);
  Result<std::string> slice = std::string();
  Status done = shadow.transaction(conn, [&]() -> Status {
    Result<std::vector<ShadowRow*>> rows = history_rows(conn, shadow, c, from, to, page);
    // A refusal is the answer: the shadow still mirrors the file.
    if (!rows.ok()) {
      slice = rows.error();
      return Status::Ok();
    }
    size_t size = 2;
    for (const ShadowRow* row : rows.value()) size += row->text.size() + 1;
    std::string out;
    out.reserve(size);
    Status added = append_rows(rows.value(), false, nullptr, out);
    if (!added.ok()) return added;
    slice = std::move(out);
    return Status::Ok();
  });
  if (!done.ok()) return done.error();
  return slice;
}

Status prepare_shadow(Connection& conn, const std::function<void()>& hold) {
  StoreShadow& shadow = store_shadow(conn);
  return shadow.read_transaction(conn, [&]() -> Status {
    Result<std::string> doc = assemble_document(shadow, nullptr);
    if (doc.ok() && hold) hold();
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
