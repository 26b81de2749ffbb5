/*
 * Keeps an in-memory mirror of the stored collections and the meta table, valid as long as two
 * SQLite counters stay where the last transaction left them. Both kinds of transaction go through
 * run, which takes any rows read ahead, compares the counters inside the transaction, reloads on a
 * mismatch, calls the body and records the counters anew after the commit. A failure inside the
 * transaction drops the mirror. After a load, the stored texts of canonical rows can be filed in
 * memo as their own source.
 */
#include "store/store_shadow.h"

#include "store/document.h"

#include <utility>
#include <vector>

#include "util/parallel.h"

namespace pdv {
namespace {

struct LoadedRow {
  std::string id;
  int64_t pos;
  std::string text;
};

// No ORDER BY is needed: the rows land in a hash map and their place travels in pos.
Status read_table(Connection& conn, const CollectionSpec& spec, std::vector<LoadedRow>& out) {
  Result<Statement> stmt = conn.prepare("SELECT id, pos, data FROM " + std::string(spec.table));
  if (!stmt.ok()) return stmt.error();
  for (;;) {
    Result<bool> row = stmt.value().step();
    if (!row.ok()) return row.error();
    if (!row.value()) return Status::Ok();
    out.push_back({stmt.value().column_text(0), stmt.value().column_int64(1),
                   stmt.value().column_text(2)});
  }
}

// The rows as a map; a row whose text did not change stays known canonical.
ShadowRows index_rows(std::vector<LoadedRow>& loaded, const ShadowRows& before) {
  ShadowRows fresh;
  fresh.reserve(loaded.size());
  for (LoadedRow& row : loaded) {
    auto old = before.find(row.id);
    bool canonical = old != before.end() && old->second.canonical && old->second.text == row.text;
    fresh.emplace(std::move(row.id), ShadowRow{row.pos, std::move(row.text), canonical, 0, 0});
  }
  return fresh;
}

}  // namespace

Result<bool> StoreShadow::current(Connection& conn) {
  Result<int64_t> version = conn.data_version();
  if (!version.ok()) return version.error();
  seen_version_ = version.value();
  // Both counters are needed: data_version does not move for this connection's own commits, and
  // total_changes does not see those of others.
  return loaded_ && version.value() == data_version_ && conn.total_changes() == total_changes_;
}

Status StoreShadow::reload(Connection& conn) {
  loaded_ = false;
  Result<int64_t> version = conn.data_version();
  if (!version.ok()) return version.error();
  seen_version_ = version.value();
  // SQLite reads on this thread; the maps are built on all cores after.
  std::array<std::vector<LoadedRow>, COLLECTION_SPECS.size()> loaded;
  for (size_t i = 0; i < COLLECTION_SPECS.size(); ++i) {
    // order and places hold pointers to the entries of rows[i], which the assignment further down
    // replaces, so they are emptied first.
    order[i].clear();
    places[i].reset();
    Status read = read_table(conn, COLLECTION_SPECS[i], loaded[i]);
    if (!read.ok()) return read;
  }
  parallel_ranges(loaded.size(), 1, [&](size_t begin, size_t end) {
    // Each index touches only its own maps, so the threads need no lock; the old rows[i] is read
    // in full before the result replaces it.
    for (size_t i = begin; i < end; ++i) rows[i] = index_rows(loaded[i], rows[i]);
  });
  return reload_meta(conn);
}

Status StoreShadow::reload_meta(Connection& conn) {
  Result<Statement> all = conn.prepare("SELECT key, value FROM meta");
  if (!all.ok()) return all.error();
  meta.clear();
  for (;;) {
    Result<bool> row = all.value().step();
    if (!row.ok()) return row.error();
    if (!row.value()) break;
    meta.emplace(all.value().column_text(0), all.value().column_text(1));
  }
  return Status::Ok();
}

Status StoreShadow::transaction(Connection& conn, const std::function<Status()>& body) {
  return run(conn, body, true);
}

Status StoreShadow::read_transaction(Connection& conn, const std::function<Status()>& body) {
  return run(conn, body, false);
}

bool StoreShadow::reading_ahead() const {
  if (loaded_ || !read_ahead) return false;
  std::lock_guard<std::mutex> lock(read_ahead->mu);
  return !read_ahead->done;
}

void StoreShadow::take_read_ahead(Connection& conn) {
  // Emptying the member means the rows are taken once; the local pointer, declared before the
  // lock, keeps the mutex alive until after it is unlocked.
  std::shared_ptr<ReadAhead> ahead = std::move(read_ahead);
  if (!ahead) return;
  std::unique_lock<std::mutex> lock(ahead->mu);
  ahead->cv.wait(lock, [&] { return ahead->done; });
  if (!ahead->reader) return;
  adopt(store_shadow(*ahead->reader), conn, ahead->version, ahead->changes);
  ahead->reader.reset();
}

Status StoreShadow::run(Connection& conn, const std::function<Status()>& body, bool write) {
  // Outside the transaction: the rows read ahead are read in one of their
  // own, which may not see what this one would write.
  if (!loaded_ && read_ahead) take_read_ahead(conn);
  auto step = [&]() -> Status {
    Result<bool> now = current(conn);
    if (!now.ok()) return now.error();
    if (!now.value()) {
      Status read = reload(conn);
      if (!read.ok()) return read;
    }
    return body();
  };
  Status done = write ? in_transaction(conn, step) : in_read_transaction(conn, step);
  if (!done.ok()) {
    // The body may have altered the maps before the rollback, so they may no longer match the
    // file; the next run reads it again.
    forget();
    return done;
  }
  // The version read inside the transaction: a commit by another
  // connection since then still shows as a change.
  data_version_ = seen_version_;
  // Read after the commit, so the body's own writes are included: 40 before and 3 rows written
  // stores 43, and the next comparison expects 43.
  total_changes_ = conn.total_changes();
  loaded_ = true;
  return Status::Ok();
}

void StoreShadow::keep_current_across(Connection& conn, const std::function<void()>& step) {
  Result<bool> before = current(conn);
  step();
  // A mirror that was already stale keeps its old version, so the next transaction still reloads
  // it.
  if (!before.ok() || !before.value()) return;
  Result<int64_t> version = conn.data_version();
  if (version.ok()) data_version_ = version.value();
}

void StoreShadow::adopt(StoreShadow& warmed, Connection& conn, int64_t version,
                        int64_t changes) {
  if (loaded_ || !warmed.loaded_) return;
  Result<int64_t> now = conn.data_version();
  // Version numbers compare only within one connection, so both figures must come from conn
  // itself, not from the connection that read the rows.
  if (!now.ok() || now.value() != version || conn.total_changes() != changes) return;
  // Moving the maps keeps their nodes, so "order" still points into them.
  rows = std::move(warmed.rows);
  order = std::move(warmed.order);
  for (auto& p : places) p.reset();
  meta = std::move(warmed.meta);
  warmed.loaded_ = false;
  data_version_ = version;
  seen_version_ = version;
  total_changes_ = changes;
  loaded_ = true;
}

std::optional<size_t> StoreShadow::known_row_count() const {
  if (!loaded_) return std::nullopt;
  size_t count = 0;
  for (const ShadowRows& collection : rows) count += collection.size();
  return count;
}

void StoreShadow::remember_rows_if_sent(bool every_core) {
  if (!rows_sent_) return;
  rows_sent_ = false;
  remember_rows_as_sent(every_core);
}

void StoreShadow::remember_rows_after_load() {
  // After a partial load the flag stays set, so the work waits for a direct call to
  // remember_rows_if_sent.
  if (sent_whole_) remember_rows_if_sent(false);
}

void StoreShadow::remember_rows_as_sent(bool every_core) {
  for (size_t i = 0; i < COLLECTION_SPECS.size(); ++i) {
    // Operator records reach the page without their PIN members.
    if (COLLECTION_SPECS[i].doc_key == "users") continue;
    // Each row's hash and copy are made first, on every core when asked;
    // the memo only files them, in the rows' order.
    const std::vector<ShadowEntry*>& rows = order[i];
    std::vector<ElementMemo::Prepared> made(rows.size());
    // With every_core off, 1000 rows give a share of 1001, more than there are, so the work is not
    // split and stays on the calling thread.
    const size_t per_thread = every_core ? 256 : rows.size() + 1;
    parallel_ranges(rows.size(), per_thread, [&](size_t begin, size_t end) {
      for (size_t r = begin; r < end; ++r) {
        const ShadowRow& row = rows[r]->second;
        if (row.canonical) made[r] = ElementMemo::prepare(row.text, row.text);
      }
    });
    memo.reserve(rows.size());
    ElementMemo::Cursor cursor = memo.array(COLLECTION_SPECS[i].doc_key);
    for (size_t r = 0; r < rows.size(); ++r) {
      const ShadowRow& row = rows[r]->second;
      if (row.canonical) cursor.keep(row.text, std::move(made[r]));
    }
  }
}

}  // namespace pdv
