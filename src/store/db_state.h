// Db: the process's one database connection, or none, behind one mutex.
#ifndef PDV_STORE_DB_STATE_H_
#define PDV_STORE_DB_STATE_H_

#include <exception>
#include <memory>
#include <mutex>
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

  // Runs "fn(Connection&)" under the lock and returns its result (a Result
  // or a Status). Fails with kDbUnavailable while no connection is held,
  // and with kPoisonedLock after an earlier holder ended by an exception.
  template <typename Fn>
  auto with(Fn&& fn) -> decltype(fn(std::declval<Connection&>())) {
    std::lock_guard<std::mutex> lock(mu_);
    if (poisoned_) return Error::Internal(kPoisonedLock);
    if (!conn_) return Error::Internal(kDbUnavailable);
    PoisonOnUnwind guard(&poisoned_);
    return fn(*conn_);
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
  bool poisoned_ = false;
};

}  // namespace pdv

#endif  // PDV_STORE_DB_STATE_H_
