// One record of a collection table, found by its id.
#ifndef PDV_STORE_STORED_RECORD_H_
#define PDV_STORE_STORED_RECORD_H_

#include <optional>
#include <string>

#include "json/json.h"
#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// The parsed "data" of the row "id" of the collection table "table"; none
// without a row or when it does not parse.
Result<std::optional<Json>> stored_record(Connection& conn, const std::string& table,
                                          const std::string& id);

// Whether the collection table "table" holds a row "id".
Result<bool> record_stored(Connection& conn, const std::string& table, const std::string& id);

}  // namespace pdv

#endif  // PDV_STORE_STORED_RECORD_H_
