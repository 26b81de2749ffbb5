// Operator records as the sign-in commands read them. Each helper runs on
// a connection the caller holds under the database lock.
#ifndef PDV_AUTH_OPERATORS_H_
#define PDV_AUTH_OPERATORS_H_

#include <optional>
#include <string>

#include "auth/auth_state.h"
#include "json/json.h"
#include "util/result.h"

namespace pdv {

class Connection;

// The parsed record of "id"; none without a row or when it does not parse.
Result<std::optional<Json>> user_by_id(Connection& conn, const std::string& id);

// The first-PIN rule: "id" is stored with role exactly "admin", has no PIN,
// and no stored administrator has one.
Result<bool> can_setup_first_pin(Connection& conn, const std::string& id);

// {"users": [{id, name, role, hasPin, canSetup}...], "storeName", "hasUsers"}.
Result<Json> read_login_info(Connection& conn);

// The session of "id" from its record: the text "name" or "", the text
// "role" or "operador".
SessionUser session_from_record(const std::string& id, const std::optional<Json>& record);

// 16 lower-case hexadecimal digits from 8 random bytes.
std::string new_operator_id();

}  // namespace pdv

#endif  // PDV_AUTH_OPERATORS_H_
