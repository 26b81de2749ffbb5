// write_document: the diff-based save of the whole document.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/document.h"
#include "json/canonical_json.h"
#include "store/fill_journal.h"
#include "store/row_writer.h"
#include "store/save_parts.h"
#include "store/store_shadow.h"
#include "util/parallel.h"

namespace pdv {
namespace {

// What a save changed, applied to the shadow once the save has committed.
struct RowEdit {
  size_t collection;
  std::string id;
  int64_t pos;
  std::string text;
  bool erase;
  // Where the row stands in the saved document.
  size_t index;
};

struct SaveEdits {
  std::vector<RowEdit> rows;
  std::vector<MetaEdit> meta;
  // Each collection's stored rows in the order of the saved document; a row
  // written by the save is filled in once it is in the shadow.
  std::array<std::vector<ShadowEntry*>, COLLECTION_SPECS.size()> order;
};

// A row of the save to be written: new, or changed since it was stored.
struct RowToWrite {
  size_t index;
  std::string id;
  int64_t pos;
  std::string_view text;
  // Whether the change is shown to the check (not for a row that only moved).
  bool call_check;
  // The stored text when the row was stored before.
  std::optional<std::string_view> stored;
  std::optional<Json> old_value;
  // Made in place: the check takes an optional, and a conversion would copy
  // every record.
  std::optional<Json> record;
};

// Rows are checked and written in document order a batch at a time; for a
// check that reads them, the batch's records are parsed on every core first,
// and a batch bounds the memory of the parsed rows.
constexpr size_t kRowBatch = 1024;
// Rows from which a table is filled without its indexes, when it held
// fewer than one in kBulkShare of them.
constexpr size_t kBulkRows = 1000;
constexpr size_t kBulkShare = 4;

// The page cache of a save that fills tables: large enough that the
// new pages stay in memory until the commit instead of being written out
// and read back while the rows go in and the indexes are built. The size a
// connection had is given back when the save ends.
class FillCache {
 public:
  explicit FillCache(Connection& conn) : conn_(conn) {}
  FillCache(const FillCache&) = delete;
  FillCache& operator=(const FillCache&) = delete;
  ~FillCache() {
    if (before_) (void)conn_.exec("PRAGMA cache_size = " + std::to_string(*before_));
  }
  Status raise() {
    if (before_) return Status::Ok();
    Result<int64_t> size = conn_.query_int64("PRAGMA cache_size");
    if (!size.ok()) return size.error();
    Status raised = conn_.exec("PRAGMA cache_size = -65536");  // KiB
    if (raised.ok()) before_ = size.value();
    return raised;
  }

 private:
  Connection& conn_;
  std::optional<int64_t> before_;
};

// What every collection of one save shares.
struct SaveRun {
  Connection& conn;
  const SaveCheck& check;
  CheckReads reads;
  StoreShadow& shadow;
  SaveEdits& edits;
  FillCache& cache;
};

// The stored rows this save did not meet, in their stored order: each is a
// deletion.
Status delete_leftovers(SaveRun& run, RowWriter& writer, size_t index) {
  const CollectionSpec& spec = COLLECTION_SPECS[index];
  ShadowRows& stored = run.shadow.rows[index];
  const uint64_t round = run.shadow.round;
  std::vector<std::pair<int64_t, const std::string*>> left;
  for (const auto& [id, row] : stored) {
    if (row.round != round) left.emplace_back(row.pos, &id);
  }
  std::sort(left.begin(), left.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : *a.second < *b.second; });
  for (const auto& [pos, id] : left) {
    Status ok = run.check(std::string(spec.doc_key), parse_stored(stored[*id].text), std::nullopt);
    if (!ok.ok()) return ok;
    Status gone = writer.erase(*id);
    if (!gone.ok()) return gone;
    run.edits.rows.push_back({index, *id, 0, std::string(), true, 0});
  }
  return Status::Ok();
}

// The records are read (parsed) for the check alone: the rows are written
// from their canonical texts.
void read_records(std::vector<RowToWrite>& batch) {
  parallel_ranges(batch.size(), 64, [&batch](size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b) {
      RowToWrite& row = batch[b];
      // The text passed the canonical reading, so it parses.
      if (row.call_check) row.record.emplace(parse_json(row.text).value());
      if (row.call_check && row.stored) row.old_value = parse_stored(*row.stored);
    }
  });
}

// Freeing the parsed rows costs about as much as reading them: on every
// core too.
void free_records(std::vector<RowToWrite>& batch) {
  parallel_ranges(batch.size(), 64, [&batch](size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b) {
      batch[b].record.reset();
      batch[b].old_value.reset();
    }
  });
}

Status write_batch(SaveRun& run, RowWriter& writer, size_t collection,
                   std::vector<RowToWrite>& batch) {
  const CollectionSpec& spec = COLLECTION_SPECS[collection];
  const SaveCheck& check = run.check;
  const bool values = run.reads == CheckReads::kValues;
  if (values) read_records(batch);
  std::string key(spec.doc_key);
  for (RowToWrite& row : batch) {
    if (row.call_check) {
      Status ok = values ? check(key, row.old_value, row.record)
                         : check(key, row.stored ? stand_in() : std::nullopt, stand_in());
      if (!ok.ok()) return ok;
    }
    Status written = writer.write(row.id, row.pos, row.text, row.stored.has_value());
    if (!written.ok()) return written;
    run.edits.rows.push_back(
        {collection, std::move(row.id), row.pos, std::string(row.text), false, row.index});
  }
  if (values) free_records(batch);
  batch.clear();
  return Status::Ok();
}

// One collection's rows as the save gives them: the document's elements,
// or, for the operators, their texts with the PIN members taken out.
struct CollectionRows {
  const CanonicalMember* member = nullptr;
  const std::vector<std::string>* replaced = nullptr;

  size_t size() const { return member != nullptr ? member->element_count() : 0; }
  std::string_view text(size_t i) const {
    return replaced != nullptr ? std::string_view((*replaced)[i]) : member->element(i);
  }
};

// Finds the rows of one collection's save among its stored rows by id, in
// document order. An id met twice is renamed with "#dup{index}" until it is
// free, as the load names such rows.
class RowMatcher {
 public:
  RowMatcher(ShadowRows& stored, const std::vector<ShadowEntry*>& order, uint64_t round, size_t n)
      : stored_(stored), order_(order), round_(round) {
    if (stored.empty()) new_ids_.reserve(n);
  }

  // The stored row of the row "i" named "id", marked met by this save; null
  // for a new row. "id" is renamed when this save met it before.
  ShadowEntry* match(std::string& id, size_t i) {
    ShadowEntry* found = find(id);
    // A new id is taken at once, its hash worked out once.
    bool noted = found == nullptr && new_ids_.insert(id).second;
    bool duplicate = found != nullptr ? found->second.round == round_ : !noted;
    if (duplicate) {
      found = nullptr;
      while (taken(id)) id += "#dup" + std::to_string(i);
      auto f = stored_.find(id);
      if (f != stored_.end()) found = &*f;
    }
    if (found == nullptr) {
      if (!noted) new_ids_.insert(id);
      return nullptr;
    }
    ShadowRow& row = found->second;
    row.round = round_;
    if (row.order_index < order_.size() && order_[row.order_index] == found) {
      guess_ = row.order_index + 1;
    }
    return found;
  }

 private:
  // Rows usually come in the order of the last save.
  ShadowEntry* find(const std::string& id) {
    if (guess_ < order_.size() && order_[guess_]->first == id) return order_[guess_];
    auto f = stored_.find(id);
    return f != stored_.end() ? &*f : nullptr;
  }
  // Stored ids are marked met by "round", new ones kept in "new_ids_".
  bool taken(const std::string& id) const {
    auto f = stored_.find(id);
    return (f != stored_.end() && f->second.round == round_) || new_ids_.count(id) != 0;
  }

  ShadowRows& stored_;
  const std::vector<ShadowEntry*>& order_;
  const uint64_t round_;
  std::unordered_set<std::string> new_ids_;
  size_t guess_ = 0;
};

// Filling a table that held few of its rows: its indexes are dropped
// first and built once at the end.
bool fills_table(size_t rows, size_t stored) {
  return rows >= kBulkRows && stored * kBulkShare < rows;
}

Status begin_fill(SaveRun& run, const CollectionSpec& spec) {
  Status raised = run.cache.raise();
  if (!raised.ok()) return raised;
  return run.conn.exec(drop_indexes_script(spec));
}

// The row "i" of "rows" matched with its stored row ("stored", null for a
// new row) and, unless it is stored as it stands, as it is to be written.
struct MatchedRow {
  ShadowEntry* stored = nullptr;
  std::optional<RowToWrite> write;
};

Result<MatchedRow> match_row(const CollectionSpec& spec, const CollectionRows& rows, size_t i,
                             RowMatcher& matcher) {
  std::string_view text = rows.text(i);
  if (text.empty() || text[0] != '{') {
    return Error::Invalid(in_quotes(spec.doc_key) + "[" + std::to_string(i) +
                          "] deveria ser um objeto");
  }
  std::optional<std::string> given = canonical_string_member(text, "id");
  std::string id = given && !given->empty() ? *given : "__row" + std::to_string(i);
  MatchedRow out;
  out.stored = matcher.match(id, i);
  const size_t n = rows.size();
  int64_t pos = spec.reversed ? static_cast<int64_t>(n - 1 - i) : static_cast<int64_t>(i);
  RowToWrite row{i, std::string(), pos, text, true, std::nullopt, std::nullopt, std::nullopt};
  if (out.stored != nullptr) {
    const ShadowRow& stored_row = out.stored->second;
    bool same_text = stored_row.text == text;
    if (same_text && stored_row.pos == pos) return out;
    row.call_check = !same_text;
    row.stored = std::string_view(stored_row.text);
  }
  row.id = std::move(id);
  out.write.emplace(std::move(row));
  return out;
}

Status write_collection(SaveRun& run, size_t index, const CollectionRows& rows) {
  const CollectionSpec& spec = COLLECTION_SPECS[index];
  if (rows.member != nullptr && !rows.member->is_array && rows.member->text != "null") {
    return Error::Invalid(in_quotes(spec.doc_key) + " deveria ser uma lista");
  }
  ShadowRows& stored = run.shadow.rows[index];
  RowWriter writer(run.conn, spec, stored.empty());
  const size_t n = rows.size();
  RowMatcher matcher(stored, run.shadow.order[index], run.shadow.round, n);
  std::vector<ShadowEntry*>& met = run.edits.order[index];
  met.assign(n, nullptr);
  const bool bulk = fills_table(n, stored.size());
  if (bulk) {
    Status begun = begin_fill(run, spec);
    if (!begun.ok()) return begun;
  }
  std::vector<RowToWrite> batch;
  for (size_t i = 0; i < n; ++i) {
    Result<MatchedRow> row = match_row(spec, rows, i, matcher);
    if (!row.ok()) return row.error();
    met[i] = row.value().stored;
    if (!row.value().write) continue;
    batch.push_back(std::move(*row.value().write));
    if (batch.size() == kRowBatch) {
      Status done = write_batch(run, writer, index, batch);
      if (!done.ok()) return done;
    }
  }
  Status done = write_batch(run, writer, index, batch);
  if (!done.ok()) return done;
  if (bulk) {
    Status built = run.conn.exec(create_indexes_script(spec));
    if (!built.ok()) return built;
  }
  return delete_leftovers(run, writer, index);
}

Status write_meta(Connection& conn, const CanonicalDocument& doc, const SaveCheck& check,
                  const StoreShadow& shadow, SaveEdits& edits) {
  const std::unordered_map<std::string, std::string>& stored = shadow.meta;
  std::unordered_set<std::string_view> met;
  for (const CanonicalMember& m : doc.members) {
    if (is_collection_key(m.key)) continue;
    std::string value = m.value_text();
    auto found = stored.find(m.key);
    std::optional<Json> old_value;
    if (found != stored.end()) {
      met.insert(found->first);
      if (found->second == value) continue;
      old_value = parse_stored(found->second);
    }
    Status ok = check("meta:" + m.key, old_value, parse_json(value).value());
    if (!ok.ok()) return ok;
    Status put =
        run_meta(conn, "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)", m.key, &value);
    if (!put.ok()) return put;
    edits.meta.push_back({m.key, std::move(value)});
  }
  std::vector<std::string> left;
  for (const auto& [key, value] : stored) {
    if (met.count(key) == 0) left.push_back(key);
  }
  std::sort(left.begin(), left.end());
  for (const std::string& key : left) {
    Status ok = check("meta:" + key, parse_stored(stored.at(key)), std::nullopt);
    if (!ok.ok()) return ok;
    Status del = run_meta(conn, "DELETE FROM meta WHERE key = ?1", key, nullptr);
    if (!del.ok()) return del;
    edits.meta.push_back({key, std::nullopt});
  }
  return Status::Ok();
}

// The save compared with "shadow", which mirrors the stored rows; what it
// changes is also noted in "edits".
Status write_against(Connection& conn, std::string_view text, const SaveCheck& check,
                     CheckReads reads, StoreShadow& shadow, SaveEdits& edits, ElementMemo* memo) {
  Result<CanonicalDocument> parsed = canonicalize_document(text, kMaxJsonDepth, memo);
  if (!parsed.ok()) return parsed.error();
  const CanonicalDocument& doc = parsed.value();
  if (!doc.root_is_object) return Error::Invalid("a raiz do banco deveria ser um objeto");
  std::vector<PendingPin> pending;
  std::vector<std::string> users;
  const CanonicalMember* users_member = doc.find("users");
  if (users_member != nullptr && users_member->is_array) users = take_pins(*users_member, pending);
  PendingPinsWipe wipe{pending};
  ++shadow.round;
  FillCache cache(conn);
  SaveRun run{conn, check, reads, shadow, edits, cache};
  for (size_t i = 0; i < COLLECTION_SPECS.size(); ++i) {
    const CollectionSpec& spec = COLLECTION_SPECS[i];
    const CanonicalMember* member = doc.find(spec.doc_key);
    bool is_users = spec.doc_key == "users" && member != nullptr && member->is_array;
    Status done = write_collection(run, i, {member, is_users ? &users : nullptr});
    if (!done.ok()) return done;
  }
  Status meta = write_meta(conn, doc, check, shadow, edits);
  if (!meta.ok()) return meta;
  Status pins = write_pins(conn, pending, check);
  if (!pins.ok() || (edits.rows.empty() && edits.meta.empty())) return pins;
  return bump_revision(conn);
}

void apply_edits(StoreShadow& shadow, SaveEdits& edits) {
  for (RowEdit& edit : edits.rows) {
    ShadowRows& rows = shadow.rows[edit.collection];
    if (edit.erase) {
      rows.erase(edit.id);
      continue;
    }
    auto [it, inserted] = rows.try_emplace(edit.id);
    it->second = ShadowRow{edit.pos, std::move(edit.text), true, shadow.round, 0};
    edits.order[edit.collection][edit.index] = &*it;
  }
  for (size_t c = 0; c < COLLECTION_SPECS.size(); ++c) {
    std::vector<ShadowEntry*>& order = shadow.order[c];
    shadow.places[c].reset();
    order.clear();
    order.reserve(edits.order[c].size());
    for (ShadowEntry* entry : edits.order[c]) {
      entry->second.order_index = order.size();
      order.push_back(entry);
    }
  }
  apply_meta_edits(shadow.meta, edits.meta);
}

}  // namespace

Status write_document_body(Connection& conn, std::string_view text, const SaveCheck& check,
                           CheckReads reads) {
  StoreShadow stored;
  Status read = stored.reload(conn);
  if (!read.ok()) return read;
  SaveEdits edits;
  return write_against(conn, text, check, reads, stored, edits, nullptr);
}

Status write_document(Connection& conn, std::string_view text, const SaveCheck& check,
                      CheckReads reads, const SaveHooks* hooks) {
  StoreShadow& shadow = store_shadow(conn);
  shadow.remember_rows_if_sent();
  SaveEdits edits;
  // A large document into a store that holds little of it: a fill.
  bool filling = false;
  if (text.size() >= kFillJournalBytes && !conn.in_transaction()) {
    const size_t few = text.size() / kFillBytesPerStoredRow;
    std::optional<size_t> known = shadow.known_row_count();
    Result<bool> holds_few = known ? Result<bool>(*known < few) : holds_fewer_rows(conn, few);
    filling = holds_few.ok() && holds_few.value();
  }
  FillJournal journal(conn, filling);
  Status done = shadow.transaction(conn, [&] {
    if (hooks != nullptr && hooks->before) {
      Status ready = hooks->before();
      if (!ready.ok()) return ready;
    }
    Status written = write_against(conn, text, check, reads, shadow, edits, &shadow.memo);
    if (!written.ok() || hooks == nullptr || !hooks->after) return written;
    return hooks->after();
  });
  shadow.memo.end_round();
  if (journal.switched()) shadow.keep_current_across(conn, [&] { journal.end(); });
  if (!done.ok()) return done;
  apply_edits(shadow, edits);
  return Status::Ok();
}

}  // namespace pdv
