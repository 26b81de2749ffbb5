// The dose costs that the bottle openings of a save give: the only cost
// change an operator's save may carry.
#ifndef PDV_AUTH_OPENING_COSTS_H_
#define PDV_AUTH_OPENING_COSTS_H_

#include <map>
#include <optional>
#include <string>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class Connection;

// Dose product id -> the average cost its openings in this save give.
using OpeningCosts = std::map<std::string, double>;

// The openings that "document" adds to the store of "conn": every pair of
// "abertura" moves not stored yet, the package's -n followed by +n x count
// on the product its "dose" opens into. For each such dose product, its cost
// once the openings are averaged in, in move order, from the stored package
// cost and the stored stock and cost of the dose product. A move without
// its pair, or whose package has no dose set up, gives nothing.
// REQUIRES: the users and products tables still hold what was stored before
// this save.
Result<OpeningCosts> opening_costs(Connection& conn, const Json& document);

// True when "old_value" and "new_value" are both products and their "cost"
// members differ.
bool product_cost_changed(const std::optional<Json>& old_value,
                          const std::optional<Json>& new_value);

}  // namespace pdv

#endif  // PDV_AUTH_OPENING_COSTS_H_
