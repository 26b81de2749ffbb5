// One stored row's JSON text read as a value: the settings, a user's record.
#ifndef PDV_STORE_JSON_ROW_H_
#define PDV_STORE_JSON_ROW_H_

#include <optional>

#include "json/json.h"
#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// Steps "stmt" once and reads its first column as JSON: none when there is
// no row or its text does not read as JSON. Fails only when the store
// cannot be read.
Result<std::optional<Json>> json_of_first_row(Statement& stmt);

}  // namespace pdv

#endif  // PDV_STORE_JSON_ROW_H_
