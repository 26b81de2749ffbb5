/*
 * Recomputes the average cost of dose products from the package openings in a document about to be
 * saved. The unstored "abertura" moves are walked in list order: a package move becomes a waiting
 * opening, and the dose move that matches it folds the opening into a running stock and cost for
 * that dose product. Package and dose figures come from the store, not from the document, so costs
 * sent by the page have no influence on the result. product_cost_changed is the companion test for
 * whether a product's cost was altered.
 */
#include "auth/opening_costs.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "auth/operators.h"
#include "json/json_strict_equal.h"
#include "store/sqlite.h"
#include "store/stored_record.h"

namespace pdv {
namespace {

// Number(x) || 0 for the members the front end reads as numbers.
double number_of(const Json& record, const char* member) {
  if (!record.is_object()) return 0;
  auto it = record.find(member);
  if (it == record.end() || !it->is_number()) return 0;
  double v = it->get<double>();
  return std::isfinite(v) ? v : 0;
}

// The front end's integer division of centavos: both sides truncated,
// halves rounded up, 0 for a divisor below 1. Amounts beyond any shop's
// give NaN, which no stored cost equals.
double round_div(double a, double b) {
  // Written as a negated "less than" so that NaN also ends here. The limit keeps 2 * num + den
  // near 3e15 at most, well within int64_t.
  if (!(std::fabs(a) < 1e15 && std::fabs(b) < 1e15)) return std::nan("");
  int64_t num = static_cast<int64_t>(std::trunc(a));
  int64_t den = static_cast<int64_t>(std::trunc(b));
  if (den <= 0) return 0;
  // a / b + 1/2 as one fraction, (2a + b) / 2b, then floored. 5 / 2 gives 12 / 4 = 3, and -5 / 2
  // gives -8 / 4 = -2.
  int64_t top = 2 * num + den;
  int64_t bottom = 2 * den;
  int64_t q = top / bottom;
  // C++ division drops the fraction toward zero, so a negative inexact quotient needs one step
  // down: -7 / 3 gives -11 / 6, cut to -1, then -2.
  if ((top % bottom != 0) && ((top < 0) != (bottom < 0))) --q;
  return static_cast<double>(q);
}

// The flag alone is not enough: a product marked as a kit with an empty or missing "kit" list
// counts as an ordinary product.
bool is_kit(const Json& p) {
  if (!p.is_object()) return false;
  auto flag = p.find("isKit");
  auto kit = p.find("kit");
  return flag != p.end() && flag->is_boolean() && flag->get<bool>() && kit != p.end() &&
         kit->is_array() && !kit->empty();
}

// The part of a stock move the pairing needs; "qty" is negative for what leaves the stock.
struct Move {
  std::string product_id;
  double qty;
};

// The "abertura" moves of "document" that are not stored, in list order.
Result<std::vector<Move>> new_opening_moves(Connection& conn, const Json& document) {
  std::vector<Move> moves;
  if (!document.is_object()) return moves;
  auto list = document.find("stockMoves");
  if (list == document.end() || !list->is_array()) return moves;
  for (const Json& m : *list) {
    if (!m.is_object() || text_member(m, "type") != "abertura") continue;
    auto id = m.find("id");
    auto product = m.find("productId");
    if (id == m.end() || !id->is_string() || product == m.end() || !product->is_string()) continue;
    // Stored moves are skipped because their openings belong to an earlier save; averaging them in
    // again would shift the cost on every save.
    Result<bool> stored = record_stored(conn, "stock_moves", id->get<std::string>());
    if (!stored.ok()) return stored.error();
    if (stored.value()) continue;
    moves.push_back({product->get<std::string>(), number_of(m, "qty")});
  }
  return moves;
}

// A package opened by -n: what it adds to which dose product, at what unit cost.
struct Opening {
  std::string dose_id;
  double added;
  double unit_cost;
};

// The opening that the package move "m" starts, or none.
Result<std::optional<Opening>> opening_of(Connection& conn, const Move& m) {
  // Only whole packages start an opening: -1 and -3 do, -0.5 and -1.5 do not. Positive quantities
  // return none too, which lets the caller try them as the dose half of a pair.
  if (!(m.qty <= -1) || m.qty != std::trunc(m.qty)) return std::optional<Opening>();
  Result<std::optional<Json>> package = stored_record(conn, "products", m.product_id);
  if (!package.ok()) return package.error();
  if (!package.value() || !package.value()->is_object() || is_kit(*package.value())) {
    return std::optional<Opening>();
  }
  const Json& p = *package.value();
  auto dose = p.find("dose");
  if (dose == p.end() || !dose->is_object()) return std::optional<Opening>();
  auto dose_id = dose->find("productId");
  double count = number_of(*dose, "count");
  if (dose_id == dose->end() || !dose_id->is_string() || !(count > 0) ||
      dose_id->get<std::string>() == m.product_id) {
    return std::optional<Opening>();
  }
  // Two packages opened (-2) at 5000 each with a count of 10 add 20 doses at a unit cost of 500.
  return std::optional<Opening>(
      Opening{dose_id->get<std::string>(), -m.qty * count, round_div(number_of(p, "cost"), count)});
}

}  // namespace

Result<OpeningCosts> opening_costs(Connection& conn, const Json& document) {
  Result<std::vector<Move>> moves = new_opening_moves(conn, document);
  if (!moves.ok()) return moves.error();
  // Dose product -> {units held so far, cost so far}.
  std::map<std::string, std::pair<double, double>> doses;
  // Package moves whose dose move has not come yet, oldest first. Those still here at the end have
  // no effect.
  std::vector<Opening> waiting;
  OpeningCosts costs;
  for (const Move& m : moves.value()) {
    Result<std::optional<Opening>> started = opening_of(conn, m);
    if (!started.ok()) return started.error();
    if (started.value()) {
      waiting.push_back(*started.value());
      continue;
    }
    auto match = waiting.begin();
    // The quantity must match exactly. If two openings add the same amount to the same product,
    // the older one is taken, which matters when their unit costs differ.
    while (match != waiting.end() && !(match->dose_id == m.product_id && match->added == m.qty)) {
      ++match;
    }
    // A dose move listed before its package move finds nothing waiting and is ignored, so the list
    // order counts.
    if (match == waiting.end()) continue;
    auto held = doses.find(m.product_id);
    if (held == doses.end()) {
      Result<std::optional<Json>> dose = stored_record(conn, "products", m.product_id);
      if (!dose.ok()) return dose.error();
      if (!dose.value() || !dose.value()->is_object() || is_kit(*dose.value())) {
        // The pair is complete even though it gives no cost, so the opening must not stay to match
        // a later move.
        waiting.erase(match);
        continue;
      }
      // The store is read for the first opening of a dose product; later ones build on the running
      // figures. Negative stock starts as 0, so it cannot distort the weights.
      held = doses
                 .emplace(m.product_id,
                          std::make_pair(std::max(0.0, number_of(*dose.value(), "stock")),
                                         number_of(*dose.value(), "cost")))
                 .first;
    }
    auto& [had, cost] = held->second;
    // Average weighted by units: 5 held at 400 plus 20 added at 500 is 12000 / 25 = 480. "had" is
    // raised only afterwards, since the formula needs the stock before this opening.
    cost = round_div(had * cost + match->added * match->unit_cost, had + match->added);
    had += match->added;
    costs[m.product_id] = cost;
    waiting.erase(match);
  }
  return costs;
}

// A product being created or deleted has no counterpart to compare with and gives false. A "cost"
// present on one side only is a change; absent on both sides it is not.
bool product_cost_changed(const std::optional<Json>& old_value,
                          const std::optional<Json>& new_value) {
  if (!old_value || !new_value || !old_value->is_object() || !new_value->is_object()) return false;
  auto a = old_value->find("cost");
  auto b = new_value->find("cost");
  if (a == old_value->end() || b == new_value->end())
    return (a == old_value->end()) != (b == new_value->end());
  return !json_strict_equal(*a, *b);
}

}  // namespace pdv
