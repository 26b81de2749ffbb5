// A thin owner of one SQLite connection, its statements and its cache of
// prepared statements. The only place outside src/store/*.cc that sees
// SQLite is through these types.
#ifndef PDV_STORE_SQLITE_H_
#define PDV_STORE_SQLITE_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "util/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pdv {

class Connection;

// A column value: null, integer, real or text.
using SqlValue = std::variant<std::monostate, int64_t, double, std::string>;

// One prepared statement in use. Taken from the connection's cache; on
// destruction it is reset, its bindings cleared, and it goes back.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in "?1".
  Status bind_text(int index, std::string_view value);
  // Binds "value" without a copy: it must stay as it is until the
  // statement is reset (or destroyed).
  Status bind_text_static(int index, std::string_view value);
  Status bind_int64(int index, int64_t value);
  Status bind_double(int index, double value);
  Status bind_null(int index);
  Status bind_value(int index, const SqlValue& value);

  // Runs one step: true when a row is ready, false when done.
  Result<bool> step();
  // Steps until done, for statements without rows.
  Status run();
  // Makes the statement ready to be bound and run again: rewound, its
  // bindings cleared.
  void reset();

  // Columns of the current row, numbered from 0.
  bool column_is_null(int index) const;
  // The number of columns of the result rows.
  int column_count() const;
  std::string column_text(int index) const;
  int64_t column_int64(int index) const;
  double column_double(int index) const;

 private:
  friend class Connection;
  Statement(Connection* conn, sqlite3_stmt* stmt, bool cached);
  Status check(int rc) const;

  Connection* conn_;
  sqlite3_stmt* stmt_;
  bool cached_;
};

class Connection {
 public:
  // Opens "path" read-write, creating it when missing, with extended result
  // codes and a busy timeout of "busy_timeout_ms". The error is SQLite's text.
  static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& path,
                                                  int busy_timeout_ms);
  // Opens the existing file "path" read-write, never creating it: a second
  // connection that reads the file itself, not what another one caches.
  static Result<std::unique_ptr<Connection>> open_existing(const std::filesystem::path& path,
                                                           int busy_timeout_ms);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs a batch of statements separated by ";".
  Status exec(const std::string& sql);

  // The statement for "sql" from the cache, prepared on first use. A
  // statement already in use elsewhere gets a fresh, uncached copy.
  Result<Statement> prepare(const std::string& sql);

  // Convenience: the integer of the first column of the first row.
  Result<int64_t> query_int64(const std::string& sql);

  std::string last_error_text() const;
  // The last failure as an error: marked as damage (Error::StoreDamage)
  // when its code says so.
  Error last_error() const;
  // Fails with the read-only text when SQLite could open the file for
  // reading only (a write-protected file or disk).
  Status require_writable() const;
  // SQLite's extended result code of the last failed call on this
  // connection (SQLITE_OK after a success).
  int last_error_code() const;
  // Whether that failure says the file is not a sound database: damaged
  // pages (SQLITE_CORRUPT) or not an SQLite file at all (SQLITE_NOTADB).
  bool last_error_is_damage() const;
  // Whether it says another process holds a lock (SQLITE_BUSY, SQLITE_LOCKED).
  bool last_error_is_lock() const;
  // Whether it says the file or its folder may not be written
  // (SQLITE_READONLY and its variants, such as a read-only folder).
  bool last_error_is_read_only() const;
  // Whether it says the file cannot be reached now, however sound it may
  // be: a lock, no right to write, a file that cannot be opened, a failing
  // read, a full disk, no memory.
  bool last_error_is_unreachable() const;
  const std::filesystem::path& path() const { return path_; }

  // Rows inserted, changed or deleted through this connection since it
  // opened (never smaller than before, also after a rollback).
  int64_t total_changes() const;
  // A number that changes whenever another connection commits to the file;
  // read inside a transaction, it belongs to that transaction's snapshot.
  Result<int64_t> data_version();
  // Whether a transaction is open on this connection.
  bool in_transaction() const;

  // An object of the store's own that lives and dies with this connection
  // (what it remembers of the stored rows), made on first use. Only one
  // type is ever attached.
  template <typename T>
  T& attachment() {
    if (!attachment_) attachment_ = std::make_shared<T>();
    return *static_cast<T*>(attachment_.get());
  }

 private:
  friend class Statement;
  static Result<std::unique_ptr<Connection>> open_flags(const std::filesystem::path& path,
                                                        int busy_timeout_ms, int flags);
  Connection(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
  void give_back(sqlite3_stmt* stmt);

  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };
  sqlite3* db_;
  std::filesystem::path path_;
  std::map<std::string, Cached, std::less<>> cache_;
  std::shared_ptr<void> attachment_;
};

}  // namespace pdv

#endif  // PDV_STORE_SQLITE_H_
