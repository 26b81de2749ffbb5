// The operators' rows: read in list order, one added at the end of the list.
#ifndef PDV_STORE_STORED_USERS_H_
#define PDV_STORE_STORED_USERS_H_

#include <string>
#include <vector>

#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// The "data" text of every stored operator, in list order.
Result<std::vector<std::string>> stored_user_texts(Connection& conn);

// Stores the operator "id" after the last one, with its record text "data"
// and the "name" and "role" columns read from it.
Status append_user(Connection& conn, const std::string& id, const std::string& data,
                   const std::string& name, const std::string& role);

}  // namespace pdv

#endif  // PDV_STORE_STORED_USERS_H_
