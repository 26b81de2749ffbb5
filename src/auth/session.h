// The signed-in operator: role codes, the session and role guards.
#ifndef PDV_AUTH_SESSION_H_
#define PDV_AUTH_SESSION_H_

#include <initializer_list>
#include <optional>
#include <string_view>

#include "auth/auth_state.h"
#include "util/result.h"

namespace pdv {

inline constexpr char kSessionExpired[] = "Sessão expirada. Entre novamente.";
inline constexpr char kNoPermission[] = "Sem permissão para esta operação.";

inline constexpr int kRoleAdmin = 0;
inline constexpr int kRoleManager = 1;
inline constexpr int kRoleOperator = 2;

// 0 for exactly "admin", 1 for exactly "gerente", 2 for any other text.
int role_code(std::string_view role);

// A copy of the session, taken under its lock.
std::optional<SessionUser> current_session_user(AuthState& auth);

// Replaces the session (none signs out).
void set_session(AuthState& auth, std::optional<SessionUser> user);

// The signed-in operator, or kSessionExpired.
Result<SessionUser> require_session(AuthState& auth);

// require_session, then the role code must be one of "allowed", else
// kNoPermission.
Result<SessionUser> require_role(AuthState& auth, std::initializer_list<int> allowed);

}  // namespace pdv

#endif  // PDV_AUTH_SESSION_H_
