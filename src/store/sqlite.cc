/*
 * Wraps SQLite handles in Connection and Statement and turns failing return codes into Error
 * values. Connection::prepare lends compiled statements from a cache keyed by the SQL text, and
 * the Statement destructor gives them back, so a Connection must outlive its Statements. Error
 * code and message are read from the connection, which keeps only the latest ones, so they have to
 * be fetched before another call is made on it.
 */
#include "store/sqlite.h"

#include <sqlite3.h>

#include "util/error_text.h"

namespace pdv {
namespace {

// The failure of an SQLite call with extended result code "code": marked
// as damage when SQLite itself says the file is not a sound database.
Error sqlite_failure(int code, std::string_view message) {
  std::string text = sqlite_error_text(code, message);
  // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
  // 255 = 11, which is SQLITE_CORRUPT.
  int primary = code & 0xff;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return Error::StoreDamage(std::move(text));
  return Error::Internal(std::move(text));
}

}  // namespace

Statement::Statement(Connection* conn, sqlite3_stmt* stmt, bool cached)
    : conn_(conn), stmt_(stmt), cached_(cached) {}

Statement::Statement(Statement&& other) noexcept
    : conn_(other.conn_), stmt_(other.stmt_), cached_(other.cached_) {
  // Leaves the source empty, so that only the new object gives the statement back or finalizes it.
  other.stmt_ = nullptr;
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  if (cached_) {
    // Reset comes first: a statement left in mid-step can keep a read transaction open, and the
    // next borrower would find the old bindings.
    reset();
    conn_->give_back(stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
}

Status Statement::check(int rc) const {
  if (rc == SQLITE_OK) return Status::Ok();
  return conn_->last_error();
}

Status Statement::bind_text(int index, std::string_view value) {
  return check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8));
}

// SQLite keeps the pointer instead of a copy, so the bytes must stay unchanged until reset clears
// the binding or another bind replaces it.
Status Statement::bind_text_static(int index, std::string_view value) {
  return check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_STATIC,
                                   SQLITE_UTF8));
}

Status Statement::bind_int64(int index, int64_t value) {
  return check(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind_double(int index, double value) {
  return check(sqlite3_bind_double(stmt_, index, value));
}

Status Statement::bind_null(int index) { return check(sqlite3_bind_null(stmt_, index)); }

Status Statement::bind_value(int index, const SqlValue& value) {
  if (const int64_t* i = std::get_if<int64_t>(&value)) return bind_int64(index, *i);
  if (const double* d = std::get_if<double>(&value)) return bind_double(index, *d);
  if (const std::string* t = std::get_if<std::string>(&value)) return bind_text(index, *t);
  return bind_null(index);
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return conn_->last_error();
}

// Steps to the end and drops any rows on the way, so a statement that returns rows also completes.
Status Statement::run() {
  for (;;) {
    Result<bool> row = step();
    if (!row.ok()) return row.error();
    if (!row.value()) return Status::Ok();
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset alone keeps the bound values.
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

bool Statement::column_is_null(int index) const {
  return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

std::string Statement::column_text(int index) const {
  // The text is fetched before its size, because this call may convert the value to UTF-8 and
  // change the byte count. NULL comes back as an empty string; column_is_null tells the two apart.
  const unsigned char* text = sqlite3_column_text(stmt_, index);
  int size = sqlite3_column_bytes(stmt_, index);
  if (text == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

int64_t Statement::column_int64(int index) const { return sqlite3_column_int64(stmt_, index); }

double Statement::column_double(int index) const { return sqlite3_column_double(stmt_, index); }

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& path,
                                                     int busy_timeout_ms) {
  return open_flags(path, busy_timeout_ms, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

// Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
Result<std::unique_ptr<Connection>> Connection::open_existing(const std::filesystem::path& path,
                                                              int busy_timeout_ms) {
  return open_flags(path, busy_timeout_ms, SQLITE_OPEN_READWRITE);
}

Result<std::unique_ptr<Connection>> Connection::open_flags(const std::filesystem::path& path,
                                                           int busy_timeout_ms, int flags) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so only one thread at a
  // time may use it.
  int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    Error failed = sqlite_failure(code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // SQLite usually hands out a handle even when opening fails, and it must still be closed;
    // closing null does nothing.
    sqlite3_close(db);
    return failed;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busy_timeout_ms);
  return std::unique_ptr<Connection>(new Connection(db, path));
}

Connection::~Connection() {
  // Statements have to be finalized first, or sqlite3_close returns SQLITE_BUSY and the handle
  // stays open.
  for (auto& entry : cache_) sqlite3_finalize(entry.second.stmt);
  sqlite3_close(db_);
}

// "sql" may hold several statements. The first failure stops the run, and what ran before it stays
// unless a transaction is rolled back.
Status Connection::exec(const std::string& sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return Status::Ok();
  Error failed = sqlite_failure(sqlite3_extended_errcode(db_),
                                message != nullptr ? message : sqlite3_errstr(rc));
  sqlite3_free(message);
  return failed;
}

// Each distinct text stays in the cache until the connection closes, so changing values belong in
// parameters and not in the text.
Result<Statement> Connection::prepare(const std::string& sql) {
  auto found = cache_.find(sql);
  if (found != cache_.end() && !found->second.in_use) {
    found->second.in_use = true;
    return Statement(this, found->second.stmt, true);
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) return last_error();
  // The cached statement is still lent out, as when a query runs inside itself, so this one stays
  // outside the cache and is finalized by its Statement.
  if (found != cache_.end()) return Statement(this, stmt, false);
  cache_.emplace(sql, Cached{stmt, true});
  return Statement(this, stmt, true);
}

Result<int64_t> Connection::query_int64(const std::string& sql) {
  Result<Statement> stmt = prepare(sql);
  if (!stmt.ok()) return stmt.error();
  Result<bool> row = stmt.value().step();
  if (!row.ok()) return row.error();
  if (!row.value()) return Error::NotFound("nenhuma linha");
  return stmt.value().column_int64(0);
}

std::string Connection::last_error_text() const {
  return sqlite_error_text(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

Error Connection::last_error() const {
  return sqlite_failure(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

Status Connection::require_writable() const {
  // SQLite may open a write-protected file read-only although read-write was asked for, so a
  // successful open does not prove that writing will work.
  if (sqlite3_db_readonly(db_, "main") != 1) return Status::Ok();
  return Error::Internal(sqlite_error_text(SQLITE_READONLY, ""));
}

int Connection::last_error_code() const { return sqlite3_extended_errcode(db_); }

bool Connection::last_error_is_damage() const {
  int primary = last_error_code() & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool Connection::last_error_is_lock() const {
  int primary = last_error_code() & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool Connection::last_error_is_read_only() const {
  return (last_error_code() & 0xff) == SQLITE_READONLY;
}

// Extended forms count too: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 255 = 5, which is SQLITE_BUSY.
// The damage codes are not listed and give false.
bool Connection::last_error_is_unreachable() const {
  switch (last_error_code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_PERM:
      return true;
    default:
      return false;
  }
}

int64_t Connection::total_changes() const { return sqlite3_total_changes64(db_); }

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

// The value moves when another connection commits, while this connection's own writes show in
// total_changes. Values can be compared only within one connection.
Result<int64_t> Connection::data_version() { return query_int64("PRAGMA data_version"); }

void Connection::give_back(sqlite3_stmt* stmt) {
  for (auto& entry : cache_) {
    if (entry.second.stmt == stmt) {
      entry.second.in_use = false;
      return;
    }
  }
}

}  // namespace pdv
