/*
 * Checks the schema by preparing a real database file in a temporary folder and asking SQLite what
 * it then holds. fresh() opens and prepares the file, and names_of() and schema_dump() read
 * sqlite_master through the connection it returns. The expected names and statements are written
 * out here, so a change to the schema has to be made in these tests as well. Other tests start
 * twice on one folder, to show that the second start leaves the schema alone, and store a fraction
 * in an INTEGER column.
 */
#include "store/schema.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "store/database.h"
#include "store/sqlite.h"
#include "testutil.h"

namespace pdv {
namespace {

// Names beginning with sqlite_ are left out because SQLite reserves them for its own objects, such
// as the automatic index behind a TEXT PRIMARY KEY. The type is pasted into the SQL, so pass only
// a literal such as "table" or "index".
std::set<std::string> names_of(Connection& conn, const char* type) {
  std::set<std::string> out;
  Result<Statement> stmt = conn.prepare(
      std::string("SELECT name FROM sqlite_master WHERE type = '") + type +
      "' AND name NOT LIKE 'sqlite_%'");
  EXPECT_OK(stmt);
  // step() gives true for a row and false at the end. A failed step also leaves the loop, after
  // EXPECT_OK has recorded it, so an error cannot make it spin.
  for (;;) {
    Result<bool> row = stmt.value().step();
    EXPECT_OK(row);
    if (!row.ok() || !row.value()) break;
    out.insert(stmt.value().column_text(0));
  }
  return out;
}

// Ordering by name gives the dump a fixed order, so two schemas can be compared as plain strings.
std::string schema_dump(Connection& conn) {
  std::string out;
  Result<Statement> stmt =
      conn.prepare("SELECT type || ' ' || name || ' ' || sql FROM sqlite_master ORDER BY name");
  EXPECT_OK(stmt);
  while (stmt.value().step().value()) out += stmt.value().column_text(0) + "\n";
  return out;
}

// Called again on the same folder, this opens the file the first call left, which is how a second
// start is played.
std::unique_ptr<Connection> fresh(const test::TempDir& dir) {
  Result<std::unique_ptr<Connection>> conn = open_database(dir.path() / "pdv-tarvo.db");
  EXPECT_OK(conn);
  EXPECT_OK(prepare_database(*conn.value(), dir.path() / "backups"));
  return std::move(conn).value();
}

}  // namespace

TEST(Schema, NewDatabaseHasExactlyTheTablesAndIndexes) {
  test::TempDir dir;
  std::unique_ptr<Connection> conn = fresh(dir);
  std::set<std::string> tables = {
      "kv", "meta", "user_secrets", "recovery_key",
      "products", "clients", "sales", "cash_sessions", "receipts", "stock_moves",
      "suppliers", "payables", "users", "audit_log", "held_sales",
      "sale_items", "sale_payments", "cash_moves"};
  // Sets are compared whole, so an extra table fails the test just as a missing one does.
  EXPECT_EQ(tables, names_of(*conn, "table"));
  std::set<std::string> indexes = {
      "idx_products_barcode", "idx_products_name", "idx_products_category",
      "idx_clients_name",
      "idx_sales_at", "idx_sales_session_id", "idx_sales_client_id", "idx_sales_number",
      "idx_sale_items_sale_id", "idx_sale_items_product_id",
      "idx_sale_payments_sale_id", "idx_sale_payments_method",
      "idx_cash_sessions_opened_at", "idx_cash_sessions_closed_at",
      "idx_cash_moves_session_id",
      "idx_receipts_client_id", "idx_receipts_session_id", "idx_receipts_at",
      "idx_stock_moves_product_id", "idx_stock_moves_at", "idx_stock_moves_sale_id",
      "idx_suppliers_name",
      "idx_payables_supplier_id", "idx_payables_due", "idx_payables_paid_at",
      "idx_audit_log_at", "idx_audit_log_user_id"};
  // A std::set silently drops a repeated name; the count shows that the list above has 27
  // different ones.
  EXPECT_EQ(27u, indexes.size());
  EXPECT_EQ(indexes, names_of(*conn, "index"));
  EXPECT_EQ(2, conn->query_int64("PRAGMA user_version").value());
  Result<Statement> mode = conn->prepare("PRAGMA journal_mode");
  ASSERT_OK(mode);
  ASSERT_TRUE(mode.value().step().value());
  EXPECT_EQ("wal", mode.value().column_text(0));
}

TEST(Schema, StatementsReadAsWritten) {
  std::string script = schema_script();
  const char* lines[] = {
      "CREATE TABLE IF NOT EXISTS products (id TEXT PRIMARY KEY, pos INTEGER NOT NULL, data TEXT "
      "NOT NULL, name TEXT, barcode TEXT, category TEXT, price INTEGER, cost INTEGER, stock "
      "INTEGER, min_stock INTEGER, expiry TEXT, is_kit INTEGER);\n",
      "CREATE TABLE IF NOT EXISTS sale_payments (sale_id TEXT NOT NULL, line INTEGER NOT NULL, "
      "method TEXT, amount INTEGER, installments INTEGER, fee_pct INTEGER, PRIMARY KEY (sale_id, "
      "line));\n",
      "CREATE INDEX IF NOT EXISTS idx_cash_moves_session_id ON cash_moves(session_id);\n",
  };
  for (const char* line : lines) EXPECT_NE(std::string::npos, script.find(line)) << line;
  // Position 0 means the script must begin with meta, with user_secrets right after it; the lines
  // checked above may stand anywhere.
  EXPECT_EQ(0u, script.find("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT "
                            "NOT NULL);\nCREATE TABLE IF NOT EXISTS user_secrets"));
  EXPECT_STREQ(
      "PRAGMA journal_mode=WAL;\n         CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, "
      "value TEXT NOT NULL);",
      kFirstBatch);
}

TEST(Schema, SecondStartChangesNothing) {
  test::TempDir dir;
  std::string before;
  {
    // The inner block destroys the first connection before the second start opens the file.
    std::unique_ptr<Connection> conn = fresh(dir);
    before = schema_dump(*conn);
  }
  std::unique_ptr<Connection> again = fresh(dir);
  EXPECT_EQ(before, schema_dump(*again));
  EXPECT_EQ(2, again->query_int64("PRAGMA user_version").value());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "backups")) << "a new database writes no file";
}

TEST(Schema, IntegerColumnKeepsFractions) {
  test::TempDir dir;
  std::unique_ptr<Connection> conn = fresh(dir);
  // INTEGER is only an affinity in SQLite: a value that cannot become an integer without loss
  // stays a REAL, so 2.5 is kept, while 2.0 would be stored as 2.
  ASSERT_OK(conn->exec("INSERT INTO sale_payments (sale_id, line, fee_pct) VALUES ('s', 0, 2.5)"));
  Result<Statement> stmt = conn->prepare("SELECT fee_pct FROM sale_payments");
  ASSERT_OK(stmt);
  ASSERT_TRUE(stmt.value().step().value());
  EXPECT_DOUBLE_EQ(2.5, stmt.value().column_double(0));
}

}  // namespace pdv
