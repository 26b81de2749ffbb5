// The shop's settings as the store holds them, read without the document.
#ifndef PDV_STORE_STORED_SETTINGS_H_
#define PDV_STORE_STORED_SETTINGS_H_

#include <optional>

#include "json/json.h"
#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// The stored settings object; none when the store holds none or its text
// does not read as JSON. Fails only when the store cannot be read.
Result<std::optional<Json>> stored_settings(Connection& conn);

}  // namespace pdv

#endif  // PDV_STORE_STORED_SETTINGS_H_
