// The texts of a query's first column, one per row.
#ifndef PDV_STORE_TEXT_COLUMN_H_
#define PDV_STORE_TEXT_COLUMN_H_

#include <string>
#include <vector>

#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// Runs "sql" and gives the text of the first column of every row, in the
// order of the rows.
Result<std::vector<std::string>> first_column_texts(Connection& conn, const std::string& sql);

}  // namespace pdv

#endif  // PDV_STORE_TEXT_COLUMN_H_
