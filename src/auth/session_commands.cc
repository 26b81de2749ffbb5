/*
 * Answers the page's session commands from the shared AuthState; having nobody signed in gives
 * JSON null, not an error.
 */
#include "auth/session_commands.h"

#include "auth/session.h"

namespace pdv {

Result<Json> logout(AuthState& auth) {
  set_session(auth, std::nullopt);
  return Json(nullptr);
}

Result<Json> session_user(AuthState& auth) {
  std::optional<SessionUser> user = current_session_user(auth);
  if (!user) return Json(nullptr);
  return session_user_json(*user);
}

}  // namespace pdv
