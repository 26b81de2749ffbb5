// The typed column values of a record read straight from its canonical
// text, exactly as json_to_sql_value gives them from the parsed record.
#ifndef PDV_STORE_RECORD_COLUMNS_H_
#define PDV_STORE_RECORD_COLUMNS_H_

#include <span>
#include <string_view>

#include "store/schema.h"
#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// The column value of the canonical value text "value" (empty for a
// missing member) for a column of "kind".
SqlValue canonical_to_sql_value(std::string_view value, ColumnKind kind);

// The value text of the member "key" of the canonical object "record";
// empty when it is missing or "record" is not an object.
std::string_view canonical_member(std::string_view record, std::string_view key);

// Binds the value of each of "columns" in the canonical text "record" from
// parameter "first" on. A text without escapes is bound from "record"
// itself, which must stay as it is until the statement is reset.
Status bind_record_columns(Statement& stmt, int first, std::span<const ColumnSpec> columns,
                           std::string_view record);

}  // namespace pdv

#endif  // PDV_STORE_RECORD_COLUMNS_H_
