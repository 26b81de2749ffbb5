// The commands logout and session_user.
#ifndef PDV_AUTH_SESSION_COMMANDS_H_
#define PDV_AUTH_SESSION_COMMANDS_H_

#include "auth/auth_state.h"
#include "json/json.h"
#include "util/result.h"

namespace pdv {

// Signs out; null, also when nobody was signed in.
Result<Json> logout(AuthState& auth);

// The session user {"id", "name", "role"}, or null.
Result<Json> session_user(AuthState& auth);

}  // namespace pdv

#endif  // PDV_AUTH_SESSION_COMMANDS_H_
