// Read-only checks of the open database: integrity and schema version.
#ifndef PDV_STORE_DB_CHECKS_H_
#define PDV_STORE_DB_CHECKS_H_

#include <cstdint>
#include <string>

#include "util/result.h"

namespace pdv {

class Connection;

// The first column of the first row of "PRAGMA quick_check" as text ("ok"
// when the file is sound). Fails with the database's error text.
Result<std::string> quick_check(Connection& conn);

// Passes when quick_check says "ok"; otherwise fails with the check's
// first finding (its lines joined by "; ") or with the database's error
// text when the check cannot run (the connection's last error then tells
// a lock from damage).
Status check_sound(Connection& conn);

// "PRAGMA user_version": the schema version the file was brought to.
Result<int64_t> schema_version(Connection& conn);

}  // namespace pdv

#endif  // PDV_STORE_DB_CHECKS_H_
