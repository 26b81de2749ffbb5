// The save that would leave the shop without an administrator who can sign in.
#ifndef PDV_AUTH_ADMIN_KEPT_H_
#define PDV_AUTH_ADMIN_KEPT_H_

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class Connection;

// Fails (kDenied) with "Sem permissão: é preciso manter ao menos um
// administrador com PIN." when some stored operator with role "admin" has a
// PIN and no operator of "document" would have both once it is saved: role
// exactly "admin", and a stored PIN or a valid one carried in its record.
// A store where no administrator has a PIN yet (the first-PIN case) is left
// to the first-PIN screen.
// REQUIRES: the users and user_secrets tables still hold what was stored
// before this save.
Status check_admin_kept(Connection& conn, const Json& document);

}  // namespace pdv

#endif  // PDV_AUTH_ADMIN_KEPT_H_
