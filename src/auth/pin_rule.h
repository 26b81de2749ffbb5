// The PIN rule, trimming of typed secrets, and the failed-attempt throttle.
#ifndef PDV_AUTH_PIN_RULE_H_
#define PDV_AUTH_PIN_RULE_H_

#include <string>
#include <string_view>

#include "auth/auth_state.h"
#include "util/pin_text.h"
#include "util/result.h"
#include "util/text_trim.h"

namespace pdv {

inline constexpr char kRecoveryAttemptKey[] = "__recovery__";

// Allowed, or "Muitas tentativas. Aguarde {} s." while the key is locked:
// from the fifth failure on, 30 s doubled per further failure, at most
// 300 s, counted from the last failure. Records nothing.
Status check_attempt_throttle(AuthState& auth, const std::string& key);

// Counts one failure of "key" now.
void record_failed_attempt(AuthState& auth, const std::string& key);

// Forgets the failures of "key".
void clear_failed_attempts(AuthState& auth, const std::string& key);

}  // namespace pdv

#endif  // PDV_AUTH_PIN_RULE_H_
