// Db: the process's one database connection, or none, behind one mutex.
#ifndef PDV_STORE_DB_STATE_H_
#define PDV_STORE_DB_STATE_H_

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

inline constexpr char kDbUnavailable[] = "Banco de dados indisponível.";
inline constexpr char kPoisonedLock[] = "poisoned lock: another task failed inside";

class Db {
 public:
  Db() = default;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Hands the prepared connection over; from now on every data operation
  // can use it. Called once, by set-up.
  void put(std::unique_ptr<Connection> conn) {
    std::lock_guard<std::mutex> lock(mu_);
    conn_ = std::move(conn);
  }

  // Set-up found a database file that cannot be read ("why" says what is
  // wrong with it) and left the slot empty: every data operation fails
  // with "why" instead of kDbUnavailable, and a recovery may replace the
  // file.
  void mark_damaged(std::string why) {
    std::lock_guard<std::mutex> lock(mu_);
    damaged_ = std::move(why);
  }

  // Runs "fn(Connection&)" under the lock and returns its result (a Result
  // or a Status). Fails with kDbUnavailable while no connection is held
  // (the damage text after mark_damaged), and with kPoisonedLock after an
  // earlier holder ended by an exception.
  template <typename Fn>
  auto with(Fn&& fn) -> decltype(fn(std::declval<Connection&>())) {
    std::lock_guard<std::mutex> lock(mu_);
    if (poisoned_) return Error::Internal(kPoisonedLock);
    if (!conn_) return Error::Internal(damaged_ ? *damaged_ : kDbUnavailable);
    PoisonOnUnwind guard(&poisoned_);
    return fn(*conn_);
  }

  // Runs "fn(std::unique_ptr<Connection>& slot, std::optional<std::string>&
  // damage)" under the lock: the recovery closes the connection of an
  // unreadable file, puts a new file in its place and hands its connection
  // over, while no other operation can reach the slot. A connection in the
  // slot afterwards clears the damage mark. Fails with kPoisonedLock as
  // "with" does.
  template <typename Fn>
  auto with_slot(Fn&& fn) -> decltype(fn(std::declval<std::unique_ptr<Connection>&>(),
                                         std::declval<std::optional<std::string>&>())) {
    std::lock_guard<std::mutex> lock(mu_);
    if (poisoned_) return Error::Internal(kPoisonedLock);
    PoisonOnUnwind guard(&poisoned_);
    auto result = fn(conn_, damaged_);
    if (conn_) damaged_.reset();
    return result;
  }

  // A save or a read through the open connection met damaged pages: the
  // connection stays (what can still be read is read), but the store counts
  // as unreadable, so its recovery is allowed, until a recovery puts a new
  // file in place.
  void note_damage(std::string why) {
    std::lock_guard<std::mutex> lock(mu_);
    damaged_ = std::move(why);
  }

  // A check of the file found it sound after all: the noted damage goes,
  // while the connection that met it stays. A mark of set-up (no
  // connection) stays.
  void forget_noted_damage() {
    std::lock_guard<std::mutex> lock(mu_);
    if (conn_) damaged_.reset();
  }

  // The damage found at set-up or noted since; none while the store is sound.
  std::optional<std::string> damage() {
    std::lock_guard<std::mutex> lock(mu_);
    return damaged_;
  }

  bool has_connection() {
    std::lock_guard<std::mutex> lock(mu_);
    return conn_ != nullptr;
  }

 private:
  struct PoisonOnUnwind {
    explicit PoisonOnUnwind(bool* flag) : flag_(flag), count_(std::uncaught_exceptions()) {}
    ~PoisonOnUnwind() {
      if (std::uncaught_exceptions() > count_) *flag_ = true;
    }
    bool* flag_;
    int count_;
  };

  std::mutex mu_;
  std::unique_ptr<Connection> conn_;
  std::optional<std::string> damaged_;
  bool poisoned_ = false;
};

}  // namespace pdv

#endif  // PDV_STORE_DB_STATE_H_
