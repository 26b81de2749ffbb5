// The rows a load of the histories' recent part needs, read straight from
// the tables through their typed columns, without reading every older
// record: for the load that comes while the stored rows are still read
// ahead, which would otherwise wait for all of them.
#ifndef PDV_STORE_RECENT_ROWS_H_
#define PDV_STORE_RECENT_ROWS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "store/schema.h"
#include "store/sqlite.h"
#include "store/store_shadow.h"
#include "util/result.h"

namespace pdv {

struct RecentRows {
  // Every collection but the histories whole, and the meta table; of each
  // history ("sales", "stockMoves") every row from the first whose "at"
  // column is from the cut on, and the older sales cancelled from the cut
  // on. Not a connection's own shadow: it is never saved against.
  StoreShadow rows;
  // How many rows each collection stores in all: those of a history not
  // held all stand before its first recent row.
  std::array<size_t, COLLECTION_SPECS.size()> stored{};
};

// Reads them inside the caller's transaction. The columns are written from
// each record by every save, so the first recent row by its "at" column is
// the first whose record says so.
Status read_recent_rows(Connection& conn, int64_t recent_from, RecentRows& out);

// Adds the sales stored under "ids" that "out" does not hold yet (the older
// sales that recent ones return goods of).
Status add_sales_by_id(Connection& conn, const std::unordered_set<std::string>& ids,
                       RecentRows& out);

}  // namespace pdv

#endif  // PDV_STORE_RECENT_ROWS_H_
