/*
 * Describes how the document's collections map to SQL tables and builds the scripts that create
 * them. The constexpr arrays pair record members with columns and name the indexed ones;
 * COLLECTION_SPECS ties them together, and the script builders walk it. The specs are only views
 * and spans into these arrays and literals, which live as long as the program. Names go into the
 * SQL unquoted, so each must be a plain identifier and not a reserved word.
 */
#include "store/schema.h"

namespace pdv {
namespace {

using K = ColumnKind;
using Names = std::string_view;

// Each entry is the record's member, its SQL column and the kind. Their order is also that of the
// table's columns and of the parameters in the row INSERT.
constexpr ColumnSpec kProductCols[] = {
    {"name", "name", K::kText},         {"barcode", "barcode", K::kText},
    {"category", "category", K::kText}, {"price", "price", K::kNumber},
    {"cost", "cost", K::kNumber},       {"stock", "stock", K::kNumber},
    {"minStock", "min_stock", K::kNumber}, {"expiry", "expiry", K::kText},
    {"isKit", "is_kit", K::kBool},
};
constexpr Names kProductIdx[] = {"barcode", "name", "category"};

// LIMIT is a reserved word in SQL, so the member "limit" needs a column of another name.
constexpr ColumnSpec kClientCols[] = {
    {"name", "name", K::kText},
    {"debt", "debt", K::kNumber},
    {"limit", "credit_limit", K::kNumber},
};
constexpr Names kClientIdx[] = {"name"};

constexpr ColumnSpec kSaleCols[] = {
    {"number", "number", K::kNumber},       {"at", "at", K::kNumber},
    {"sessionId", "session_id", K::kText},  {"clientId", "client_id", K::kText},
    {"subtotal", "subtotal", K::kNumber},   {"discount", "discount", K::kNumber},
    {"fee", "fee", K::kNumber},             {"total", "total", K::kNumber},
    {"change", "change_amount", K::kNumber}, {"canceled", "canceled", K::kBool},
    {"canceledAt", "canceled_at", K::kNumber},
};
// These are SQL columns, not members: session_id, not sessionId. A name the table lacks would make
// its CREATE INDEX fail.
constexpr Names kSaleIdx[] = {"at", "session_id", "client_id", "number"};

constexpr ColumnSpec kSaleItemCols[] = {
    {"productId", "product_id", K::kText}, {"name", "name", K::kText},
    {"qty", "qty", K::kNumber},            {"price", "price", K::kNumber},
    {"cost", "cost", K::kNumber},
};
// sale_id is not among kSaleItemCols: schema_script adds the parent column itself, from the
// LineTableSpec.
constexpr Names kSaleItemIdx[] = {"sale_id", "product_id"};
constexpr ColumnSpec kSalePaymentCols[] = {
    {"method", "method", K::kText},
    {"amount", "amount", K::kNumber},
    {"installments", "installments", K::kNumber},
    {"feePct", "fee_pct", K::kNumber},
};
constexpr Names kSalePaymentIdx[] = {"sale_id", "method"};
constexpr LineTableSpec kSaleLines[] = {
    {"sale_items", "sale_id", "items", kSaleItemCols, kSaleItemIdx},
    {"sale_payments", "sale_id", "payments", kSalePaymentCols, kSalePaymentIdx},
};

constexpr ColumnSpec kSessionCols[] = {
    {"openedAt", "opened_at", K::kNumber},
    {"closedAt", "closed_at", K::kNumber},
    {"opening", "opening", K::kNumber},
    {"counted", "counted", K::kNumber},
    {"expectedAtClose", "expected_at_close", K::kNumber},
};
constexpr Names kSessionIdx[] = {"opened_at", "closed_at"};
constexpr ColumnSpec kCashMoveCols[] = {
    {"type", "move_type", K::kText},
    {"amount", "amount", K::kNumber},
    {"note", "note", K::kText},
    {"at", "at", K::kNumber},
};
constexpr Names kCashMoveIdx[] = {"session_id"};
constexpr LineTableSpec kSessionLines[] = {
    {"cash_moves", "session_id", "moves", kCashMoveCols, kCashMoveIdx},
};

constexpr ColumnSpec kReceiptCols[] = {
    {"clientId", "client_id", K::kText}, {"amount", "amount", K::kNumber},
    {"method", "method", K::kText},      {"at", "at", K::kNumber},
    {"sessionId", "session_id", K::kText},
};
constexpr Names kReceiptIdx[] = {"client_id", "session_id", "at"};

constexpr ColumnSpec kStockMoveCols[] = {
    {"productId", "product_id", K::kText},   {"qty", "qty", K::kNumber},
    {"type", "move_type", K::kText},         {"cost", "cost", K::kNumber},
    {"at", "at", K::kNumber},                {"supplierId", "supplier_id", K::kText},
    {"saleId", "sale_id", K::kText},
};
constexpr Names kStockMoveIdx[] = {"product_id", "at", "sale_id"};

constexpr ColumnSpec kSupplierCols[] = {{"name", "name", K::kText}};
constexpr Names kSupplierIdx[] = {"name"};

constexpr ColumnSpec kPayableCols[] = {
    {"supplierId", "supplier_id", K::kText}, {"description", "description", K::kText},
    {"amount", "amount", K::kNumber},        {"due", "due", K::kText},
    {"paidAt", "paid_at", K::kNumber},
};
constexpr Names kPayableIdx[] = {"supplier_id", "due", "paid_at"};

// "pin" and "pinHash" have no column here: take_pins removes them from the record, and the hash is
// kept in user_secrets.
constexpr ColumnSpec kUserCols[] = {{"name", "name", K::kText}, {"role", "role", K::kText}};

constexpr ColumnSpec kAuditCols[] = {
    {"userId", "user_id", K::kText},
    {"name", "name", K::kText},
    {"action", "action", K::kText},
    {"at", "at", K::kNumber},
};
constexpr Names kAuditIdx[] = {"at", "user_id"};

constexpr ColumnSpec kHeldCols[] = {
    {"at", "at", K::kNumber},
    {"userId", "user_id", K::kText},
    {"clientId", "client_id", K::kText},
    {"label", "label", K::kText},
};

// Numbers and booleans share INTEGER. Its affinity turns a value into an integer only when nothing
// is lost, so 2.5 stays a REAL. schema_script puts a comma before this text, so an empty list
// would break the SQL: a table needs at least one column.
std::string column_defs(std::span<const ColumnSpec> columns) {
  std::string out;
  for (const ColumnSpec& c : columns) {
    if (!out.empty()) out += ", ";
    out += c.column;
    out += c.kind == ColumnKind::kText ? " TEXT" : " INTEGER";
  }
  return out;
}

// Index names share one namespace in the database, so the table is part of the name: "at" gives
// idx_sales_at for sales and idx_receipts_at for receipts.
std::string index_name(std::string_view table, std::string_view column) {
  return "idx_" + std::string(table) + "_" + std::string(column);
}

void append_index(std::string& out, std::string_view table, std::string_view column) {
  out += "CREATE INDEX IF NOT EXISTS " + index_name(table, column) + " ON " + std::string(table) + "(" +
         std::string(column) + ");\n";
}

void append_drop_index(std::string& out, std::string_view table, std::string_view column) {
  out += "DROP INDEX IF EXISTS " + index_name(table, column) + ";\n";
}

// "add(out, table, column)" for every index of "spec"'s table and its line
// tables.
std::string over_indexes(const CollectionSpec& spec,
                         void (*add)(std::string&, std::string_view, std::string_view)) {
  std::string out;
  for (std::string_view column : spec.indexed) add(out, spec.table, column);
  for (const LineTableSpec& line : spec.line_tables) {
    for (std::string_view column : line.indexed) add(out, line.table, column);
  }
  return out;
}

}  // namespace

std::string drop_indexes_script(const CollectionSpec& spec) {
  return over_indexes(spec, append_drop_index);
}

std::string create_indexes_script(const CollectionSpec& spec) {
  return over_indexes(spec, append_index);
}

// An entry's position is what collection_index returns, from 0 for products to 10 for heldSales.
// The last field, reversed, is set for auditLog alone. With 3 entries the first gets pos 3 - 1 - 0
// = 2; once a new one is put in front of it, it has index 1 of 4 and still gets 4 - 1 - 1 = 2, so
// older rows keep their pos.
const std::array<CollectionSpec, 11> COLLECTION_SPECS = {{
    {"products", "products", kProductCols, kProductIdx, {}, false},
    {"clients", "clients", kClientCols, kClientIdx, {}, false},
    {"sales", "sales", kSaleCols, kSaleIdx, kSaleLines, false},
    {"sessions", "cash_sessions", kSessionCols, kSessionIdx, kSessionLines, false},
    {"receipts", "receipts", kReceiptCols, kReceiptIdx, {}, false},
    {"stockMoves", "stock_moves", kStockMoveCols, kStockMoveIdx, {}, false},
    {"suppliers", "suppliers", kSupplierCols, kSupplierIdx, {}, false},
    {"payables", "payables", kPayableCols, kPayableIdx, {}, false},
    {"users", "users", kUserCols, {}, {}, false},
    {"auditLog", "audit_log", kAuditCols, kAuditIdx, {}, true},
    {"heldSales", "held_sales", kHeldCols, {}, {}, false},
}};

// SQLite cannot switch to WAL inside a transaction, so this batch has to run outside one.
const char kFirstBatch[] =
    "PRAGMA journal_mode=WAL;\n         CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, "
    "value TEXT NOT NULL);";

bool is_collection_key(std::string_view key) {
  return collection_index(key) < COLLECTION_SPECS.size();
}

// Searches from the front: "users" gives 8, while an unknown key runs to the end and gives 11, one
// past the last entry. Callers must test for that before using it as an index.
size_t collection_index(std::string_view key) {
  size_t c = 0;
  while (c < COLLECTION_SPECS.size() && COLLECTION_SPECS[c].doc_key != key) ++c;
  return c;
}

// IF NOT EXISTS lets the script run again on a filled store, but a table already there is left as
// it is: a column added to a spec does not reach it through this script.
std::string schema_script() {
  std::string out =
      "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
      "CREATE TABLE IF NOT EXISTS user_secrets (id TEXT PRIMARY KEY, pin_hash TEXT NOT NULL);\n"
      "CREATE TABLE IF NOT EXISTS recovery_key (id INTEGER PRIMARY KEY CHECK (id = 1), "
      "key_hash TEXT NOT NULL);\n";
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    out += "CREATE TABLE IF NOT EXISTS ";
    out += spec.table;
    out += " (id TEXT PRIMARY KEY, pos INTEGER NOT NULL, data TEXT NOT NULL, ";
    out += column_defs(spec.columns);
    out += ");\n";
    for (std::string_view column : spec.indexed) append_index(out, spec.table, column);
    // The key of parent and line allows one row for each place in a record's array. There is no
    // data column, since the parent row holds the whole text.
    for (const LineTableSpec& line : spec.line_tables) {
      out += "CREATE TABLE IF NOT EXISTS ";
      out += line.table;
      out += " (";
      out += line.parent_column;
      out += " TEXT NOT NULL, line INTEGER NOT NULL, ";
      out += column_defs(line.columns);
      out += ", PRIMARY KEY (";
      out += line.parent_column;
      out += ", line));\n";
      for (std::string_view column : line.indexed) append_index(out, line.table, column);
    }
  }
  return out;
}

}  // namespace pdv
