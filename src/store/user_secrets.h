// The operators' PIN hashes and the recovery key hash, kept apart from the
// business document.
#ifndef PDV_STORE_USER_SECRETS_H_
#define PDV_STORE_USER_SECRETS_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.h"

namespace pdv {

class Connection;
class Db;

// The stored PIN hash of "id", or none.
Result<std::optional<std::string>> user_pin_hash(Connection& conn, const std::string& id);

// user_pin_hash under the database lock.
Result<std::optional<std::string>> db_user_pin_hash(Db& db, const std::string& id);

// Stores (or replaces) the PIN hash of "id".
Status store_pin_hash(Connection& conn, const std::string& id, const std::string& hash);

// Every stored operator row: its id and its data text.
Result<std::vector<std::pair<std::string, std::string>>> user_rows(Connection& conn);

// The ids that have a stored PIN.
Result<std::vector<std::string>> user_ids_with_pin(Connection& conn);

// The recovery key hash, or none; under the database lock.
Result<std::optional<std::string>> db_recovery_key_hash(Db& db);

// Stores the recovery key hash, replacing any earlier key.
Status db_store_recovery_key_hash(Db& db, const std::string& hash);

// Stores the administrator's new PIN hash and deletes the recovery key, in
// one transaction: a failure leaves neither.
Status store_pin_and_consume_recovery_key(Db& db, const std::string& id,
                                          const std::string& hash);

}  // namespace pdv

#endif  // PDV_STORE_USER_SECRETS_H_
