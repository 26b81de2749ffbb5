/*
 * Checks role ranking, the session guards and the session_user and logout commands directly on an
 * AuthState, with no store, window or PIN involved. Each test signs someone in with set_session,
 * or leaves the AuthState fresh to stand for nobody, and then asks a guard or command about that
 * same object. The guards answer with the signed-in user or with the Portuguese text the operator
 * reads.
 */
#include "auth/session.h"

#include <gtest/gtest.h>

#include "auth/session_commands.h"
#include "testutil.h"

namespace pdv {

// Matching is exact, so text that is not one of the two higher roles ranks as an operator:
// "gerente " with its trailing space gives 2, not 1.
TEST(RoleCode, OnlyTheExactTextsRankAboveOperator) {
  struct {
    const char* role;
    int want;
  } cases[] = {{"admin", 0},    {"gerente", 1}, {"operador", 2}, {"", 2},
               {"Admin", 2},    {"gerente ", 2}, {"ADMIN", 2},   {"administrador", 2}};
  for (const auto& c : cases) EXPECT_EQ(c.want, role_code(c.role)) << '"' << c.role << '"';
}

TEST(Guards, NobodySignedInIsAnExpiredSessionEvenForRoleChecks) {
  AuthState auth;
  Result<SessionUser> s = require_session(auth);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ("Sessão expirada. Entre novamente.", s.error().text());
  Result<SessionUser> r = require_role(auth, {kRoleAdmin});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ("Sessão expirada. Entre novamente.", r.error().text());
}

// A role in the wrong case or with a stray space signs in but passes neither list.
TEST(Guards, RoleListsDecideByTheRoleCapturedAtSignIn) {
  struct {
    const char* role;
    bool admin_only;
    bool admin_or_manager;
  } cases[] = {{"admin", true, true},
               {"gerente", false, true},
               {"operador", false, false},
               {"Admin", false, false},
               {"gerente ", false, false}};
  for (const auto& c : cases) {
    AuthState auth;
    set_session(auth, SessionUser{"u1", "Ana", c.role});
    Result<SessionUser> a = require_role(auth, {kRoleAdmin});
    Result<SessionUser> m = require_role(auth, {kRoleAdmin, kRoleManager});
    EXPECT_EQ(c.admin_only, a.ok()) << c.role;
    EXPECT_EQ(c.admin_or_manager, m.ok()) << c.role;
    // A missing right has its own text, distinct from the expired session, because the user is
    // still signed in.
    if (!a.ok()) {
      EXPECT_EQ("Sem permissão para esta operação.", a.error().text()) << c.role;
    }
    ASSERT_OK(require_session(auth));
    EXPECT_EQ("u1", require_session(auth).value().id);
  }
}

TEST(SessionCommands, SessionUserAndLogout) {
  AuthState auth;
  EXPECT_EQ(Json(nullptr), session_user(auth).value());
  set_session(auth, SessionUser{"abc", "Bia", "gerente"});
  EXPECT_EQ(R"({"id":"abc","name":"Bia","role":"gerente"})", session_user(auth).value().dump());
  EXPECT_EQ(Json(nullptr), logout(auth).value());
  EXPECT_EQ(Json(nullptr), logout(auth).value()) << "a second logout also succeeds";
  EXPECT_EQ(Json(nullptr), session_user(auth).value());
}

}  // namespace pdv
