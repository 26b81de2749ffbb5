/*
 * Slows repeated wrong PINs by keeping a failure count and the last failure time per key in
 * AuthState, under attempts_mu. Callers check the throttle before verifying, then record a failure
 * or clear the key.
 */
#include "auth/pin_rule.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace pdv {
namespace {

std::chrono::nanoseconds lock_length(uint32_t failures) {
  // Needs at least 5 failures, as a smaller number would wrap around. 5 gives 30 s, 6 gives 60, 8
  // gives 240, and 9 gives 480, cut to 300.
  uint32_t doublings = std::min<uint32_t>(failures - 5, 4);
  int64_t seconds = std::min<int64_t>(30LL << doublings, 300);
  return std::chrono::seconds(seconds);
}

}  // namespace

Status check_attempt_throttle(AuthState& auth, const std::string& key) {
  MonotonicClock::time_point now = auth.now();
  std::lock_guard<std::mutex> lock(auth.attempts_mu);
  auto it = auth.attempts.find(key);
  if (it == auth.attempts.end() || it->second.failures <= 4) return Status::Ok();
  std::chrono::nanoseconds elapsed = now - it->second.last_failure;
  std::chrono::nanoseconds lock_time = lock_length(it->second.failures);
  // The count survives the wait, so the next failure locks again, for longer until the cap.
  if (elapsed >= lock_time) return Status::Ok();
  // The extra second covers the dropped fraction: 29.4 s left is shown as 30.
  int64_t wait = std::chrono::duration_cast<std::chrono::seconds>(lock_time - elapsed).count() + 1;
  return Error::Denied("Muitas tentativas. Aguarde " + std::to_string(wait) + " s.");
}

void record_failed_attempt(AuthState& auth, const std::string& key) {
  MonotonicClock::time_point now = auth.now();
  std::lock_guard<std::mutex> lock(auth.attempts_mu);
  AttemptRecord& record = auth.attempts[key];
  ++record.failures;
  record.last_failure = now;
}

void clear_failed_attempts(AuthState& auth, const std::string& key) {
  std::lock_guard<std::mutex> lock(auth.attempts_mu);
  auth.attempts.erase(key);
}

}  // namespace pdv
