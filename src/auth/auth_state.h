// AuthState: who is signed in, and the failed PIN attempts, in memory only.
#ifndef PDV_AUTH_AUTH_STATE_H_
#define PDV_AUTH_AUTH_STATE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

namespace pdv {

// A snapshot of the operator taken at sign-in; never refreshed.
struct SessionUser {
  std::string id;
  std::string name;
  std::string role;
};

// {"id", "name", "role"}, in that order.
Json session_user_json(const SessionUser& user);

// A change set an operator could not store before the screen was locked:
// kept by the host, as that operator's, until it is stored under that
// operator's rules, whoever signs in meanwhile.
struct HeldChanges {
  SessionUser owner;
  // As the page's save sends them (see SaveChangesRequest).
  std::string put;
  std::string layout;
  bool whole = false;
  // The token of the page that held them.
  std::string page;
  // The page still holds them in its document: no load since the lock.
  bool page_holds = true;
};

using MonotonicClock = std::chrono::steady_clock;

// Failed attempts of one key since its record was made.
struct AttemptRecord {
  uint32_t failures = 0;
  MonotonicClock::time_point last_failure{};
};

class AuthState {
 public:
  AuthState() : now_([] { return MonotonicClock::now(); }) {}
  AuthState(const AuthState&) = delete;
  AuthState& operator=(const AuthState&) = delete;

  // The session, under its own lock.
  std::mutex session_mu;
  std::optional<SessionUser> session;

  // Held change sets, oldest first, under their own lock; never held
  // together with session_mu, and taken before the database lock.
  std::mutex held_mu;
  std::vector<HeldChanges> held;

  // The failed attempts by key (a user id or "__recovery__"), under its own
  // lock. Never held together with session_mu or the database lock.
  std::mutex attempts_mu;
  std::map<std::string, AttemptRecord> attempts;

  // The monotonic clock of the throttle; tests replace it.
  MonotonicClock::time_point now() const { return now_(); }
  void set_clock(std::function<MonotonicClock::time_point()> now) { now_ = std::move(now); }

 private:
  std::function<MonotonicClock::time_point()> now_;
};

}  // namespace pdv

#endif  // PDV_AUTH_AUTH_STATE_H_
