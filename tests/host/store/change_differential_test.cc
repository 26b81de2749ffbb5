// Random edits of a shop's document, saved on one store whole and on
// another as the change sets of a page that holds the histories' recent
// part: after every step both stores hold the same rows, places and meta
// rows. A set the store cannot place is refused and writes nothing; the
// page then sends the document whole, as here.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/change_write.h"
#include "store/save_parts.h"
#include "change_sets.h"
#include "store_fixture.h"
#include "testutil.h"

namespace pdv::test {
namespace {

// The page holds the sales from this index on, and the stock moves from
// kMovesCut on; the older ones repeat ids that recent ones hold too.
constexpr size_t kSalesCut = 20;
constexpr size_t kMovesCut = 15;

Json sale(const std::string& id, int number) {
  return {{"id", id},
          {"number", number},
          {"at", 1000 * number},
          {"total", 450 * (number % 5 + 1)},
          {"items", {{{"productId", "p" + std::to_string(number % 4)}, {"qty", 1}, {"price", 450}}}},
          {"payments", {{{"method", "pix"}, {"amount", 450}}}}};
}

Json move(const std::string& id, int at) {
  return {{"id", id}, {"productId", "p1"}, {"qty", -1}, {"type", "venda"}, {"at", at}};
}

// A shop whose sales hold "dupe" at #4 (older) and #31 (recent), and whose
// stock moves hold "mdup" on both sides of the cut as well.
Json base_shop() {
  Json doc = {{"settings", {{"storeName", "Adega"}, {"servicePct", 10}}},
              {"counters", {{"sale", 40}, {"barcode", 0}}},
              {"categories", {"Cervejas", "Destilados"}},
              {"users", {{{"id", "u1"}, {"name", "Dona"}, {"role", "admin"}}}}};
  for (int i = 0; i < 6; ++i) {
    doc["products"].push_back({{"id", "p" + std::to_string(i)}, {"name", "Produto " + std::to_string(i)},
                               {"price", 100 * (i + 1)}, {"stock", 10}});
  }
  for (int i = 0; i < 40; ++i) doc["sales"].push_back(sale(i == 3 || i == 30 ? "dupe" : "s" + std::to_string(i), i + 1));
  for (int i = 0; i < 30; ++i) doc["stockMoves"].push_back(move(i == 2 || i == 25 ? "mdup" : "m" + std::to_string(i), 1000 * i));
  for (int i = 9; i >= 0; --i) doc["auditLog"].push_back({{"id", "a" + std::to_string(i)}, {"action", "Entrou"}, {"at", i}});
  for (int i = 0; i < 3; ++i) doc["heldSales"].push_back({{"label", "Mesa " + std::to_string(i)}, {"at", i}});
  return doc;
}

// The page's part of "doc": the histories from their cut on.
Json window_of(const Json& doc) {
  Json w = doc;
  w["sales"].erase(w["sales"].begin(), w["sales"].begin() + kSalesCut);
  w["stockMoves"].erase(w["stockMoves"].begin(), w["stockMoves"].begin() + kMovesCut);
  return w;
}

const Json kOlder = {{"sales", kSalesCut}, {"stockMoves", kMovesCut}};

// One random edit of the kinds a shop makes, the histories' records only
// from their cut on. "next" numbers new records.
void edit(Json& doc, std::mt19937& rng, int& next) {
  auto pick = [&](size_t from, size_t to) { return std::uniform_int_distribution<size_t>(from, to)(rng); };
  Json& sales = doc["sales"];
  Json& moves = doc["stockMoves"];
  const std::string n = std::to_string(next++);
  switch (pick(0, 11)) {
    case 0:  // a sale with its move and audit entry
      sales.push_back(sale("s" + n, 100 + next));
      moves.push_back(move("m" + n, 100000 + next));
      doc["auditLog"].insert(doc["auditLog"].begin(), Json{{"id", "a" + n}, {"action", "Venda"}, {"at", next}});
      doc["counters"]["sale"] = next;
      break;
    case 1: {  // a recent sale cancelled in place (the repeated one too)
      Json& s = sales[pick(kSalesCut, sales.size() - 1)];
      s["canceled"] = true;
      s["canceledAt"] = 90000 + next;
      break;
    }
    case 2:  // a sale put in the middle
      sales.insert(sales.begin() + pick(kSalesCut, sales.size()), sale("s" + n, 200 + next));
      break;
    case 3:  // a sale deleted
      if (sales.size() > kSalesCut + 1) sales.erase(sales.begin() + pick(kSalesCut, sales.size() - 1));
      break;
    case 4: {  // two moves swapped
      size_t a = pick(kMovesCut, moves.size() - 1);
      size_t b = pick(kMovesCut, moves.size() - 1);
      std::swap(moves[a], moves[b]);
      break;
    }
    case 5: {  // a record whose id an older one holds
      const std::string id = pick(0, 1) ? "dupe" : "s" + std::to_string(pick(0, kSalesCut - 1));
      sales.push_back(sale(id, 300 + next));
      moves.push_back(move(pick(0, 1) ? "mdup" : "m1", 300000 + next));
      break;
    }
    case 6:  // a move deleted, the last one or another
      if (moves.size() > kMovesCut + 1) moves.erase(moves.begin() + pick(kMovesCut, moves.size() - 1));
      break;
    case 7: {  // the catalogue
      Json& products = doc["products"];
      size_t at = pick(0, products.size() - 1);
      if (pick(0, 2) == 0) {
        products.insert(products.begin() + at, Json{{"id", "p" + n}, {"name", "Novo"}, {"price", 999}});
      } else if (pick(0, 1) == 0 && products.size() > 2) {
        products.erase(products.begin() + at);
      } else {
        products[at]["price"] = 100 + next;
      }
      break;
    }
    case 8:  // held sales without ids: one closed, one opened
      if (!doc["heldSales"].empty()) doc["heldSales"].erase(doc["heldSales"].begin());
      doc["heldSales"].push_back({{"label", "Mesa " + n}, {"at", next}});
      break;
    case 9:  // the audit log at its cap: the oldest entry goes
      doc["auditLog"].insert(doc["auditLog"].begin(), Json{{"id", "a" + n}, {"action", "Saiu"}, {"at", next}});
      doc["auditLog"].erase(doc["auditLog"].end() - 1);
      break;
    case 10:  // root members set and removed
      doc["settings"]["storeName"] = "Adega " + n;
      if (doc.contains("categories")) {
        doc.erase("categories");
      } else {
        doc["categories"] = {"Vinhos"};
      }
      break;
    default: {  // a recent sale changed and moved to the end
      size_t at = pick(kSalesCut, sales.size() - 1);
      Json s = sales[at];
      s["total"] = 1;
      sales.erase(sales.begin() + at);
      sales.push_back(s);
      break;
    }
  }
}

// The ids that "list" holds more than once.
std::set<std::string> repeated_ids(const Json& list) {
  std::set<std::string> seen;
  std::set<std::string> twice;
  for (const Json& r : list) {
    if (!r.contains("id") || !r["id"].is_string()) continue;
    if (!seen.insert(r["id"].get<std::string>()).second) twice.insert(r["id"].get<std::string>());
  }
  return twice;
}

// Whether the set touches a record (put, moved off its place or deleted)
// whose id repeats in its list before or after it: only such a set may be
// refused as out of step, since the page, not knowing the older records,
// names such records as if their ids were their own.
bool touches_a_repeat(const Json& before, const Json& after) {
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    const std::string key(spec.doc_key);
    const Json old_list = before.value(key, Json::array());
    const Json new_list = after.value(key, Json::array());
    std::set<std::string> repeats = repeated_ids(old_list);
    for (const std::string& id : repeated_ids(new_list)) repeats.insert(id);
    const size_t m = old_list.size();
    const size_t n = new_list.size();
    for (size_t pos = 0; pos < std::max(m, n); ++pos) {
      const Json* was = pos < m ? &old_list[spec.reversed ? m - 1 - pos : pos] : nullptr;
      const Json* now = pos < n ? &new_list[spec.reversed ? n - 1 - pos : pos] : nullptr;
      if (was != nullptr && now != nullptr && *was == *now) continue;
      for (const Json* r : {was, now}) {
        if (r != nullptr && r->contains("id") && repeats.count((*r)["id"].get<std::string>()) != 0) return true;
      }
    }
  }
  return false;
}

bool l_has(const Json& layout, const char* group, const std::string& key) {
  return layout.contains(group) && layout[group].contains(key);
}

// The set with its layout spoilt the ways a page out of step with the
// store would spoil it; each must be refused.
std::vector<ChangeSet> spoilt(const ChangeSet& set) {
  std::vector<ChangeSet> out;
  const Json layout = parse_json(set.layout).value();
  for (auto it = layout["n"].begin(); it != layout["n"].end(); ++it) {
    const std::string key = it.key();
    const int64_t n = it.value().get<int64_t>();
    auto with = [&](auto change) {
      Json l = layout;
      change(l);
      out.push_back({set.put, l.dump()});
    };
    with([&](Json& l) { l["n"][key] = n + 1; });
    const bool puts = l_has(layout, "at", key);
    if (puts && layout["at"][key].size() >= 2) {
      with([&](Json& l) { l["at"][key][1] = l["at"][key][0]; });
    }
    // (A record without an id is named by its place: moved, it is another
    // record's change, which the store cannot tell.)
    if (puts && key != "heldSales") {
      with([&](Json& l) {
        Json& at = l["at"][key];
        at[at.size() - 1] = at[at.size() - 1].get<int64_t>() == 0 ? 1 : at[at.size() - 1].get<int64_t>() - 1;
      });
    }
    if (l_has(layout, "del", key)) {
      with([&](Json& l) { l["del"].erase(key); });
    } else if (n > 0 && !puts) {
      with([&](Json& l) { l["n"][key] = n - 1; });
    }
  }
  return out;
}

}  // namespace

TEST(ChangeSetsAgainstWholeSaves, StoreTheSameRowsStepByStep) {
  for (unsigned seed : {7u, 44u, 2026u}) {
    std::mt19937 rng(seed);
    StoreFixture whole;
    StoreFixture changes;
    Json doc = base_shop();
    ASSERT_OK(whole.save(doc.dump()));
    ASSERT_OK(changes.save(doc.dump()));
    ASSERT_OK(note_page_loaded(*changes.conn));
    int next = 1000;
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
      Json after = doc;
      edit(after, rng, next);
      const ChangeSet set = windowed_changes(window_of(doc), window_of(after), kOlder);
      // Spoilt layouts first: refused, nothing written, no revision.
      const std::string rows = rows_of(*changes.conn);
      const int64_t revision = stored_revision(*changes.conn).value();
      for (const ChangeSet& bad : spoilt(set)) {
        Status got = write_page_changes(*changes.conn, bad.put, bad.layout, changes.recorder());
        ASSERT_FALSE(got.ok()) << bad.layout;
        EXPECT_EQ(0u, got.error().text().rfind(kOutOfStepText, 0)) << got.error().text();
      }
      ASSERT_EQ(rows, rows_of(*changes.conn));
      ASSERT_EQ(revision, stored_revision(*changes.conn).value());

      ASSERT_OK(whole.save(after.dump()));
      changes.calls.clear();
      Status got = write_page_changes(*changes.conn, set.put, set.layout, changes.recorder());
      if (got.ok()) {
        EXPECT_EQ(log_of(whole.calls), log_of(changes.calls)) << set.put << "\n" << set.layout;
      } else {
        ASSERT_EQ(0u, got.error().text().rfind(kOutOfStepText, 0)) << got.error().text();
        EXPECT_TRUE(touches_a_repeat(doc, after))
            << "a set that names no repeated id is placed: " << got.error().text() << "\n"
            << set.put << "\n" << set.layout;
        ASSERT_EQ(rows, rows_of(*changes.conn)) << "the refused set wrote nothing";
        // The page's answer to the refusal: the whole document.
        ASSERT_OK(write_page_document(*changes.conn, after.dump(), changes.recorder()));
      }
      ASSERT_EQ(rows_of(*whole.conn), rows_of(*changes.conn)) << set.put << "\n" << set.layout;
      doc = after;
    }
    EXPECT_EQ(whole.load(), changes.load());
  }
}

}  // namespace pdv::test
