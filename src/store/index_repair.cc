/*
 * Repairs indexes in two stages. A plain REINDEX comes first; if it or the check after it fails,
 * one transaction creates a throwaway table with an empty index for each existing one, hands over
 * the root pages in sqlite_schema and reindexes. quick_check then decides between COMMIT and
 * ROLLBACK, with the line parser telling leftover pages from real damage. After a commit, VACUUM
 * drops the leftovers and a last check gives the result.
 */
#include "store/index_repair.h"

#include <string>
#include <vector>

#include "store/db_checks.h"
#include "store/sqlite.h"
#include "store/text_column.h"

namespace pdv {
namespace {

// The table that lends its empty index trees to the damaged indexes; it
// and its own indexes leave the schema in the same transaction.
constexpr char kLender[] = "pdv_reindex_base";

bool unused_page_line(std::string_view line) {
  constexpr std::string_view kPage = "Page ";
  constexpr std::string_view kUnused = " is never used";
  if (!line.starts_with(kPage) || !line.ends_with(kUnused)) return false;
  // "Page 12 is never used" gives 21 - 5 - 14 = 2 characters. In "Page is never used" both parts
  // share a space, so 18 - 5 - 14 wraps to npos and the rest, "is never used", fails the digit
  // test.
  std::string_view digits = line.substr(kPage.size(), line.size() - kPage.size() - kUnused.size());
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

Result<std::vector<std::string>> index_names(Connection& conn) {
  return first_column_texts(conn,
                            "SELECT name FROM sqlite_schema WHERE type = 'index' AND rootpage > 0");
}

// Points every index of "names" at a new, empty tree and refills it from
// its table. The old trees' pages are left unused.
Status refill_on_new_trees(Connection& conn, const std::vector<std::string>& names) {
  Result<int64_t> version = conn.query_int64("PRAGMA schema_version");
  if (!version.ok()) return version.error();
  std::string sql = "CREATE TABLE " + std::string(kLender) + " (x);";
  for (size_t i = 0; i < names.size(); ++i) {
    sql += "CREATE INDEX " + std::string(kLender) + "_" + std::to_string(i) + " ON " + kLender + " (x);";
  }
  sql += "PRAGMA writable_schema = ON;";
  Status made = conn.exec(sql);
  if (!made.ok()) return made;
  // Until the DELETE below, lender index i and names[i] share one root page. REINDEX comes last so
  // that it fills the new trees.
  for (size_t i = 0; i < names.size(); ++i) {
    Result<Statement> move = conn.prepare(
        "UPDATE sqlite_schema SET rootpage = (SELECT rootpage FROM sqlite_schema WHERE name = ?1) "
        "WHERE name = ?2");
    if (!move.ok()) return move.error();
    Status bound = move.value().bind_text(1, std::string(kLender) + "_" + std::to_string(i));
    if (bound.ok()) bound = move.value().bind_text(2, names[i]);
    if (bound.ok()) bound = move.value().run();
    if (!bound.ok()) return bound;
  }
  // The schema read again from the changed rows: a new version number.
  return conn.exec("DELETE FROM sqlite_schema WHERE tbl_name = '" + std::string(kLender) +
                   "';PRAGMA schema_version = " + std::to_string(version.value() + 1) +
                   ";PRAGMA writable_schema = OFF;REINDEX;");
}

Status rebuild_on_new_trees(Connection& conn) {
  Result<std::vector<std::string>> names = index_names(conn);
  if (!names.ok()) return names.error();
  Status begun = conn.exec("BEGIN IMMEDIATE");
  if (!begun.ok()) return begun;
  Status done = refill_on_new_trees(conn, names.value());
  if (done.ok()) {
    Result<std::string> found = quick_check(conn);
    if (!found.ok()) {
      done = found.error();
    } else if (found.value() != "ok" && !only_unused_pages(found.value())) {
      done = Error::Internal(found.value());
    }
  }
  if (done.ok()) done = conn.exec("COMMIT");
  if (!done.ok()) {
    Status ignored = conn.exec("ROLLBACK");
    (void)ignored;
    return done;
  }
  // VACUUM cannot run inside a transaction, so it waits for the COMMIT; a failure here is returned
  // with the rebuild already kept.
  Status vacuumed = conn.exec("VACUUM");
  if (!vacuumed.ok()) return vacuumed;
  return check_sound(conn);
}

}  // namespace

bool only_unused_pages(std::string_view finding) {
  constexpr std::string_view kHeading = "*** in database main ***";
  // Text that is empty or holds only the heading names no unused page and gives false.
  bool any = false;
  while (!finding.empty()) {
    size_t end = finding.find('\n');
    std::string_view line = finding.substr(0, end);
    // On a last line without a newline "end" is npos, and npos + 1 is 0: without this case the
    // same text would be read for ever.
    finding = end == std::string_view::npos ? std::string_view() : finding.substr(end + 1);
    if (line == kHeading) continue;
    if (!unused_page_line(line)) return false;
    any = true;
  }
  return any;
}

Status repair_index_damage(Connection& conn) {
  if (conn.exec("REINDEX").ok() && check_sound(conn).ok()) return Status::Ok();
  return rebuild_on_new_trees(conn);
}

}  // namespace pdv
