/*
 * Keeps the signed-in user in AuthState and guards commands by role. The session is read and
 * replaced only under session_mu, and callers get copies, so a later sign-out does not alter a
 * user already returned.
 */
#include "auth/session.h"

#include <algorithm>
#include <mutex>

namespace pdv {

Json session_user_json(const SessionUser& user) {
  return Json{{"id", user.id}, {"name", user.name}, {"role", user.role}};
}

// Unknown text, even "Admin", falls to the operator, the most restricted role.
int role_code(std::string_view role) {
  if (role == "admin") return kRoleAdmin;
  if (role == "gerente") return kRoleManager;
  return kRoleOperator;
}

std::optional<SessionUser> current_session_user(AuthState& auth) {
  std::lock_guard<std::mutex> lock(auth.session_mu);
  return auth.session;
}

void set_session(AuthState& auth, std::optional<SessionUser> user) {
  std::lock_guard<std::mutex> lock(auth.session_mu);
  auth.session = std::move(user);
}

Result<SessionUser> require_session(AuthState& auth) {
  std::optional<SessionUser> user = current_session_user(auth);
  if (!user) return Error::Denied(kSessionExpired);
  return *user;
}

Result<SessionUser> require_role(AuthState& auth, std::initializer_list<int> allowed) {
  Result<SessionUser> user = require_session(auth);
  // A missing session is reported before the role is looked at, so its own text reaches the
  // caller.
  if (!user.ok()) return user;
  int code = role_code(user.value().role);
  if (std::find(allowed.begin(), allowed.end(), code) == allowed.end()) {
    return Error::Denied(kNoPermission);
  }
  return user;
}

}  // namespace pdv
