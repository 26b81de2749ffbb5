// The repair of a database file whose damage lies in its indexes alone:
// they are built again from the tables, which hold every stored value.
#ifndef PDV_STORE_INDEX_REPAIR_H_
#define PDV_STORE_INDEX_REPAIR_H_

#include <string_view>

#include "util/result.h"

namespace pdv {

class Connection;

// Passes when the file is sound afterwards (quick_check "ok"). First
// REINDEX; when that cannot clear an index whose pages are damaged (it
// must read them to free them), every index gets a new, empty tree and is
// refilled from its table, and the file is rewritten (VACUUM) without the
// old trees' pages. That second way is kept only when the check then finds
// nothing but those pages unused; a damage that reaches a table, which no
// rebuild may guess, fails with the check's finding and leaves the file as
// it was. REQUIRES: no transaction is open on "conn".
Status repair_index_damage(Connection& conn);

// Whether the quick_check text "finding" names nothing but pages no tree
// uses ("Page 7 is never used"), under its database heading.
bool only_unused_pages(std::string_view finding);

}  // namespace pdv

#endif  // PDV_STORE_INDEX_REPAIR_H_
