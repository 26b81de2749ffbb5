// The sign-in commands: login, login_info, bootstrap_admin,
// setup_first_pin, set_user_pin and users_pin_status.
#ifndef PDV_AUTH_LOGIN_COMMANDS_H_
#define PDV_AUTH_LOGIN_COMMANDS_H_

#include <string>

#include "auth/auth_state.h"
#include "json/json.h"
#include "util/result.h"

namespace pdv {

class Db;

// An operator id and a typed PIN, as the page sends them.
struct PinRequest {
  std::string user_id;  // never trimmed
  std::string pin;      // trimmed of white space before use
};

// Signs "user_id" in with "pin"; throttled per user id. The session user.
Result<Json> login(Db& db, AuthState& auth, const PinRequest& req);

// The sign-in list: ids, names, roles and PIN flags only.
Result<Json> login_info(Db& db);

// Creates the first administrator ("Administrador" for a blank name) with
// its PIN, in one transaction, while no operator exists.
Result<Json> bootstrap_admin(Db& db, AuthState& auth, const std::string& name,
                             const std::string& pin);

// A first PIN for an administrator of a database where no administrator
// has one.
Result<Json> setup_first_pin(Db& db, AuthState& auth, const PinRequest& req);

// An administrator sets any operator's PIN; null.
Result<Json> set_user_pin(Db& db, AuthState& auth, const PinRequest& req);

// {id: true} for every operator with a stored PIN; administrators only.
Result<Json> users_pin_status(Db& db, AuthState& auth);

}  // namespace pdv

#endif  // PDV_AUTH_LOGIN_COMMANDS_H_
