/*
 * Turns canonical record texts into table rows, one for the record and one for each element of its
 * line arrays, with SQL built from the CollectionSpec. Both write and erase go through prepare,
 * which compiles the statements once; each is then bound, run and reset per record. No transaction
 * is opened here, so a failure midway leaves the earlier statements applied unless the caller
 * rolls back.
 */
#include "store/row_writer.h"

#include "json/canonical_walk.h"
#include "store/document.h"
#include "store/record_columns.h"

namespace pdv {
namespace {

// Parameters ?1 to ?3 are id, pos and data, and the columns follow from ?4, the same start that
// write passes to bind_record_columns. For products, with 9 columns, the last is ?12.
std::string insert_sql(const CollectionSpec& spec) {
  std::string cols;
  for (const ColumnSpec& c : spec.columns) {
    cols += ", ";
    cols += c.column;
  }
  return "INSERT OR REPLACE INTO " + std::string(spec.table) + " (id, pos, data" + cols +
         ") VALUES (?1, ?2, ?3, " + sql_placeholders(4, static_cast<int>(spec.columns.size())) +
         ")";
}

std::string line_insert_sql(const LineTableSpec& line) {
  std::string cols;
  for (const ColumnSpec& c : line.columns) cols += ", " + std::string(c.column);
  return "INSERT INTO " + std::string(line.table) + " (" + std::string(line.parent_column) +
         ", line" + cols + ") VALUES (?1, ?2, " +
         sql_placeholders(3, static_cast<int>(line.columns.size())) + ")";
}

// Runs a bound statement and makes it ready for the next row, also when
// binding failed.
Status run_and_reset(Statement& stmt, Status bound) {
  if (bound.ok()) bound = stmt.run();
  // The outcome is already in "bound". Clearing the bindings here ends the use of text that was
  // bound without a copy.
  stmt.reset();
  return bound;
}

}  // namespace

Status RowWriter::prepare() {
  if (row_) return Status::Ok();
  Result<Statement> row = conn_.prepare(insert_sql(spec_));
  if (!row.ok()) return row.error();
  for (const LineTableSpec& line : spec_.line_tables) {
    Result<Statement> ins = conn_.prepare(line_insert_sql(line));
    if (!ins.ok()) return ins.error();
    Result<Statement> del = conn_.prepare("DELETE FROM " + std::string(line.table) + " WHERE " +
                                          std::string(line.parent_column) + " = ?1");
    if (!del.ok()) return del.error();
    lines_.push_back(std::move(ins).value());
    line_deletes_.push_back(std::move(del).value());
  }
  // Set last, because prepare takes a filled row_ to mean that the line statements are there too.
  row_.emplace(std::move(row).value());
  return Status::Ok();
}

Status RowWriter::delete_lines(const std::string& id) {
  Status ready = prepare();
  if (!ready.ok()) return ready;
  for (Statement& del : line_deletes_) {
    Status ran = run_and_reset(del, del.bind_text_static(1, id));
    if (!ran.ok()) return ran;
  }
  return Status::Ok();
}

Status RowWriter::write_lines(const std::string& id, std::string_view text) {
  for (size_t t = 0; t < spec_.line_tables.size(); ++t) {
    const LineTableSpec& line = spec_.line_tables[t];
    std::string_view list = canonical_member(text, line.json_key);
    // A missing member, or one that is not an array, gives no lines.
    if (list.empty() || list[0] != '[') continue;
    CanonicalElements elements(list);
    std::string_view element;
    for (int64_t i = 0; elements.next(element); ++i) {
      Statement& s = lines_[t];
      Status bound = s.bind_text_static(1, id);
      if (bound.ok()) bound = s.bind_int64(2, i);
      if (bound.ok()) bound = bind_record_columns(s, 3, line.columns, element);
      Status ran = run_and_reset(s, bound);
      if (!ran.ok()) return ran;
    }
  }
  return Status::Ok();
}

Status RowWriter::write(const std::string& id, int64_t pos, std::string_view text,
                        bool stored_before) {
  Status ready = prepare();
  if (!ready.ok()) return ready;
  Statement& s = *row_;
  Status bound = s.bind_text_static(1, id);
  if (bound.ok()) bound = s.bind_int64(2, pos);
  if (bound.ok()) bound = s.bind_text_static(3, text);
  if (bound.ok()) bound = bind_record_columns(s, 4, spec_.columns, text);
  Status ran = run_and_reset(s, bound);
  if (!ran.ok()) return ran;
  // The tables have no foreign key that would clear old lines, and the line INSERT does not
  // replace: a leftover line with the same parent and number would fail the primary key.
  if (stored_before || !was_empty_) {
    Status deleted = delete_lines(id);
    if (!deleted.ok()) return deleted;
  }
  return write_lines(id, text);
}

Status RowWriter::erase(const std::string& id) {
  Status lines = delete_lines(id);
  if (!lines.ok()) return lines;
  // Prepared on each call, but the connection's cache hands back the compiled statement when the
  // same text comes again.
  Result<Statement> del = conn_.prepare("DELETE FROM " + std::string(spec_.table) + " WHERE id = ?1");
  if (!del.ok()) return del.error();
  Status bound = del.value().bind_text(1, id);
  if (!bound.ok()) return bound;
  return del.value().run();
}

}  // namespace pdv
