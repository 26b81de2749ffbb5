/*
 * Loads the collections into a RecentRows, cutting the two histories down in SQL while the others
 * are read whole. For a history, a first query finds the lowest position with a recent "at", and a
 * second takes the rows from that position on, plus late cancellations for sales. add_sales_by_id
 * then fills in single older sales on top of what was read.
 */
#include "store/recent_rows.h"

#include <optional>
#include <string_view>

namespace pdv {
namespace {

// The long histories and which of their older rows the load still reads
// ("?2" is the cut): the sales cancelled from it on.
struct HistoryRows {
  std::string_view key;
  // Joined to the WHERE clause as it stands, so it needs its leading space; an empty one leaves
  // the query without ?2.
  std::string_view older_read;
};
constexpr HistoryRows kHistories[] = {{"sales", " OR canceled_at >= ?2"}, {"stockMoves", ""}};

const HistoryRows* history_of(std::string_view key) {
  for (const HistoryRows& h : kHistories) {
    if (h.key == key) return &h;
  }
  return nullptr;
}

// Steps "stmt", whose columns are id, pos and data, into "into"; a row
// already held stays as it is.
Status take_rows(Statement& stmt, ShadowRows& into) {
  for (;;) {
    Result<bool> row = stmt.step();
    if (!row.ok()) return row.error();
    if (!row.value()) return Status::Ok();
    into.try_emplace(stmt.column_text(0), ShadowRow{stmt.column_int64(1), stmt.column_text(2)});
  }
}

// The place of the first row whose "at" column is from "recent_from" on;
// none when no row is.
Result<std::optional<int64_t>> first_recent_place(Connection& conn, std::string_view table,
                                                  int64_t recent_from) {
  // With a cut of 100 and rows at places 1, 2 and 3 dated 50, 120 and 90, this gives 2, and the
  // caller reads places 2 and 3, the one dated 90 included.
  Result<Statement> stmt =
      conn.prepare("SELECT MIN(pos) FROM " + std::string(table) + " WHERE at >= ?1");
  if (!stmt.ok()) return stmt.error();
  Status bound = stmt.value().bind_int64(1, recent_from);
  if (!bound.ok()) return bound.error();
  Result<bool> row = stmt.value().step();
  if (!row.ok()) return row.error();
  // MIN over no matching rows still returns one row, holding NULL.
  if (!row.value() || stmt.value().column_is_null(0)) return std::optional<int64_t>();
  return std::optional<int64_t>(stmt.value().column_int64(0));
}

Status read_history(Connection& conn, const CollectionSpec& spec, const HistoryRows& history,
                    int64_t recent_from, ShadowRows& into) {
  Result<std::optional<int64_t>> first = first_recent_place(conn, spec.table, recent_from);
  if (!first.ok()) return first.error();
  Result<Statement> stmt = conn.prepare("SELECT id, pos, data FROM " + std::string(spec.table) +
                                        " WHERE pos >= ?1" + std::string(history.older_read));
  if (!stmt.ok()) return stmt.error();
  // No recent row: "pos >= NULL" holds for none.
  Status bound =
      first.value() ? stmt.value().bind_int64(1, *first.value()) : stmt.value().bind_null(1);
  // Only a query with ?2 gets the second value; SQLite refuses to bind a parameter number the
  // statement lacks.
  if (bound.ok() && !history.older_read.empty()) bound = stmt.value().bind_int64(2, recent_from);
  if (!bound.ok()) return bound;
  return take_rows(stmt.value(), into);
}

}  // namespace

Status read_recent_rows(Connection& conn, int64_t recent_from, RecentRows& out) {
  for (size_t i = 0; i < COLLECTION_SPECS.size(); ++i) {
    const CollectionSpec& spec = COLLECTION_SPECS[i];
    const std::string table(spec.table);
    Result<int64_t> count = conn.query_int64("SELECT COUNT(*) FROM " + table);
    if (!count.ok()) return count.error();
    // Counted for the histories too, where fewer rows may be held; add_sales_by_id leaves the
    // count alone, since the sales it adds are already in it.
    out.stored[i] = static_cast<size_t>(count.value());
    if (const HistoryRows* history = history_of(spec.doc_key)) {
      Status read = read_history(conn, spec, *history, recent_from, out.rows.rows[i]);
      if (!read.ok()) return read;
      continue;
    }
    Result<Statement> all = conn.prepare("SELECT id, pos, data FROM " + table);
    if (!all.ok()) return all.error();
    Status read = take_rows(all.value(), out.rows.rows[i]);
    if (!read.ok()) return read;
  }
  return out.rows.reload_meta(conn);
}

Status add_sales_by_id(Connection& conn, const std::unordered_set<std::string>& ids,
                       RecentRows& out) {
  const size_t c = collection_index("sales");
  ShadowRows& sales = out.rows.rows[c];
  Result<Statement> stmt = conn.prepare("SELECT id, pos, data FROM " +
                                        std::string(COLLECTION_SPECS[c].table) + " WHERE id = ?1");
  if (!stmt.ok()) return stmt.error();
  for (const std::string& id : ids) {
    if (sales.count(id)) continue;
    // The one statement serves every id and must be reset before it is bound again; an id with no
    // stored sale adds nothing.
    stmt.value().reset();
    Status bound = stmt.value().bind_text(1, id);
    if (!bound.ok()) return bound;
    Status read = take_rows(stmt.value(), sales);
    if (!read.ok()) return read;
  }
  return Status::Ok();
}

}  // namespace pdv
