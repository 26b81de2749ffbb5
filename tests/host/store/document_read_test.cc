// The load that sends only the recent part of the histories, and the older
// part read in slices: together exactly what the whole load sends.
#include "store/document.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/canonical_json.h"
#include "store/change_write.h"
#include "store/database.h"
#include "store/save_parts.h"
#include "store_fixture.h"

namespace pdv::test {
namespace {

// A history of records "<prefix>0", "<prefix>1", ... whose "at" members are
// the given JSON texts; an empty text leaves the member out.
Json history(const std::string& prefix, const std::vector<std::string>& ats) {
  Json list = Json::array();
  for (size_t i = 0; i < ats.size(); ++i) {
    Json record = {{"id", prefix + std::to_string(i)}, {"total", 100}};
    if (!ats[i].empty()) record["at"] = parse_json(ats[i]).value();
    list.push_back(std::move(record));
  }
  return list;
}

Json shop_with(const Json& sales, const Json& moves) {
  return {{"settings", {{"storeName", "Adega"}}},
          {"counters", {{"sale", 2}}},
          {"products", Json::array({{{"id", "p1"}, {"name", "Cerveja"}, {"price", 450}}})},
          {"sales", sales},
          {"stockMoves", moves}};
}

// The whole load's text cut as the recent load must cut it, in its
// envelope with the note beside the document.
std::string cut(const std::string& whole, size_t sales_from, size_t moves_from) {
  Json doc = parse_json(whole).value();
  doc["sales"].erase(doc["sales"].begin(), doc["sales"].begin() + sales_from);
  doc["stockMoves"].erase(doc["stockMoves"].begin(), doc["stockMoves"].begin() + moves_from);
  Json answer = {{kHistoryDocumentKey, doc},
                 {kHistoryOlderKey, {{"sales", sales_from}, {"stockMoves", moves_from}}},
                 {kHistoryLinkedKey, {{"sales", Json::array()}}}};
  return canonical_text(answer);
}

// The array text of "list" from the slices [0, step), [step, 2 step), ...
// up to "end", followed by the records of "window".
std::string joined(Connection& conn, const std::string& key, size_t end, size_t step,
                   const Json& window) {
  std::string out = "[";
  for (size_t from = 0; from < end; from += step) {
    Result<std::string> slice = read_history_slice(conn, key, from, std::min(end, from + step));
    EXPECT_OK(slice) << key << " " << from;
    if (!slice.ok()) return "";
    std::string inner = slice.value().substr(1, slice.value().size() - 2);
    if (inner.empty()) continue;
    if (out.size() > 1) out += ',';
    out += inner;
  }
  for (const Json& record : window) {
    if (out.size() > 1) out += ',';
    out += canonical_text(record);
  }
  return out + "]";
}

TEST(ReadRecentDocument, CutsEachHistoryAtItsFirstRecentRecord) {
  struct Case {
    const char* name;
    std::vector<std::string> sales;
    std::vector<std::string> moves;
    int64_t recent_from;
    size_t want_sales;
    size_t want_moves;
  } cases[] = {
      {"none older", {"1000", "2000"}, {"1500"}, 500, 0, 0},
      {"all older", {"1000", "2000"}, {"1500"}, 1734400000000, 2, 1},
      {"no at and a text at before the cut",
       {"", R"("2026-12-01T10:00:00.000Z")", "3000", "1000"},
       {"null", "true", "2500"},
       2000,
       2,
       2},
      {"the first record at the cut itself",
       {"1000", "2000", "3000"},
       {"1999", "2000"},
       2000,
       1,
       1},
      {"older records after the cut are sent",
       {"3000", "1000", "1000"},
       {"1000", "5000", "1"},
       2000,
       0,
       1},
      {"floats either side of the cut", {"1999.5", "2000.0", "1"}, {"-3000", "1e4"}, 2000, 1, 1},
      {"empty histories", {}, {}, 2000, 0, 0},
  };
  for (const Case& c : cases) {
    StoreFixture f;
    ASSERT_OK(f.save(shop_with(history("s", c.sales), history("m", c.moves)).dump())) << c.name;
    const std::string whole = f.load();
    Result<std::string> recent = read_recent_document(*f.conn, c.recent_from);
    ASSERT_OK(recent) << c.name;
    EXPECT_EQ(cut(whole, c.want_sales, c.want_moves), recent.value()) << c.name;
  }
}

// Across the ranges the cores take: the first recent record lies past the
// first range, later ranges start with recent and older records alike, and
// a new connection meets every row unread, one of them stored by another
// program in a text that is not canonical.
TEST(ReadRecentDocument, AgreesWithTheWholeLoadOnLongHistoriesAndRowsReadAgain) {
  std::vector<std::string> sales;
  for (int i = 0; i < 30000; ++i) sales.push_back(std::to_string(i > 20000 && i % 7 == 0 ? 0 : i));
  sales[12345] = "";
  std::vector<std::string> moves;
  for (int i = 0; i < 9000; ++i) moves.push_back(std::to_string(i));
  StoreFixture f;
  ASSERT_OK(f.save(shop_with(history("s", sales), history("m", moves)).dump()));
  ASSERT_OK(f.conn->exec(
      R"(UPDATE stock_moves SET data = '{ "total" : 100, "at" : 8500.0, "id" : "m4"}' )"
      R"(WHERE id = 'm4')"));
  auto fresh = open_database(f.dir.path() / "pdv-tarvo.db").value();
  const std::string whole = read_document(*fresh).value();
  struct Cut {
    int64_t recent_from;
    size_t want_sales;
    size_t want_moves;
  } cuts[] = {
      {7, 7, 4}, {8000, 8000, 4}, {12345, 12346, 9000}, {20000, 20000, 9000}, {30000, 30000, 9000}};
  for (const Cut& c : cuts) {
    auto other = open_database(f.dir.path() / "pdv-tarvo.db").value();
    Result<std::string> recent = read_recent_document(*other, c.recent_from);
    ASSERT_OK(recent) << c.recent_from;
    EXPECT_EQ(cut(whole, c.want_sales, c.want_moves), recent.value()) << c.recent_from;
    EXPECT_EQ(whole, read_document(*other).value()) << "and the whole load after it";
  }
}

TEST(ReadRecentDocument, NoDocumentAndARowThatIsNotJson) {
  StoreFixture f;
  EXPECT_EQ("", read_recent_document(*f.conn, 1000).value()) << "no document was ever saved";
  ASSERT_OK(f.save(shop_with(history("s", {"1", "2"}), history("m", {"3000"})).dump()));
  ASSERT_OK(f.conn->exec("UPDATE sales SET data = '{broken' WHERE id = 's0'"));
  Result<std::string> whole = read_document(*f.conn);
  Result<std::string> recent = read_recent_document(*f.conn, 1000);
  ASSERT_FALSE(whole.ok());
  ASSERT_FALSE(recent.ok()) << "the search for the cut reads the row";
  EXPECT_EQ(whole.error().text(), recent.error().text());
}

TEST(ReadRecentDocument, CarriesTheOlderSalesCancelledSinceTheCutOrReturnedByARecentOne) {
  // Sales at 1000 .. 9000; the cut at 6000 leaves s1 .. s5 out.
  Json sales = Json::array();
  for (int i = 1; i <= 9; ++i) sales.push_back({{"id", "s" + std::to_string(i)}, {"at", 1000 * i}});
  sales[0]["canceled"] = true;
  sales[0]["canceledAt"] = 6500;  // cancelled after the cut: read by today's figures
  sales[1]["canceled"] = true;
  sales[1]["canceledAt"] = 2500;  // cancelled long ago
  sales[2]["canceledAt"] = "7000";  // no instant
  sales[3]["canceledAt"] = 6000.5;
  sales[7]["ret"] = {{"of", "s5"}};  // a recent return of an older sale
  sales[8]["ret"] = {{"of", "s7"}};  // of a recent one: already sent
  StoreFixture f;
  ASSERT_OK(f.save(shop_with(sales, history("m", {})).dump()));
  const Json recent = parse_json(read_recent_document(*f.conn, 6000).value()).value();
  ASSERT_EQ(5u, recent[kHistoryOlderKey]["sales"].get<size_t>());
  std::vector<std::string> ids;
  for (const Json& s : recent[kHistoryLinkedKey]["sales"]) ids.push_back(s["id"].get<std::string>());
  EXPECT_EQ((std::vector<std::string>{"s1", "s4", "s5"}), ids);
  EXPECT_EQ(canonical_text(sales[0]), canonical_text(recent[kHistoryLinkedKey]["sales"][0]));
  EXPECT_FALSE(parse_json(read_document(*f.conn).value()).value().contains(kHistoryLinkedKey))
      << "the whole load carries no such member";
}

// Root members that bear the names of the recent load's note are the
// document's like any other: both loads give them back as stored, and the
// note stands beside the document.
TEST(ReadRecentDocument, MembersNamedAsTheNoteStayTheDocuments) {
  Json doc = shop_with(history("s", {"1000", "9000"}), history("m", {"1000"}));
  doc[kHistoryOlderKey] = {{"sales", 7}};
  doc[kHistoryLinkedKey] = "mine";
  doc[kHistoryDocumentKey] = {{"x", 1}};
  StoreFixture f;
  ASSERT_OK(f.save(doc.dump()));
  const Json whole = parse_json(f.load()).value();
  EXPECT_EQ(Json({{"sales", 7}}), whole[kHistoryOlderKey]);
  EXPECT_EQ("mine", whole[kHistoryLinkedKey]);
  const Json recent = parse_json(read_recent_document(*f.conn, 5000).value()).value();
  EXPECT_EQ(Json({{"sales", 1}, {"stockMoves", 1}}), recent[kHistoryOlderKey]);
  EXPECT_EQ(Json({{"sales", Json::array()}}), recent[kHistoryLinkedKey]);
  Json inside = recent[kHistoryDocumentKey];
  EXPECT_EQ(whole[kHistoryOlderKey], inside[kHistoryOlderKey]);
  EXPECT_EQ(whole[kHistoryLinkedKey], inside[kHistoryLinkedKey]);
  EXPECT_EQ(whole[kHistoryDocumentKey], inside[kHistoryDocumentKey]);
  EXPECT_EQ(1u, inside["sales"].size());
}

TEST(ReadHistorySlice, SlicesAndTheWindowMakeTheWholeLoadsLists) {
  std::vector<std::string> ats;
  for (int i = 0; i < 11; ++i) ats.push_back(std::to_string(1000 * i));
  StoreFixture f;
  ASSERT_OK(f.save(shop_with(history("s", ats), history("m", {"", "500", "7000", "8000"})).dump()));
  const Json whole = parse_json(f.load()).value();
  ASSERT_OK(note_page_loaded(*f.conn));
  const Json recent = parse_json(read_recent_document(*f.conn, 6500).value()).value();
  const size_t older_sales = recent[kHistoryOlderKey]["sales"].get<size_t>();
  const size_t older_moves = recent[kHistoryOlderKey]["stockMoves"].get<size_t>();
  ASSERT_EQ(7u, older_sales);
  ASSERT_EQ(2u, older_moves);
  for (size_t step : {1u, 3u, 7u, 100u}) {
    EXPECT_EQ(canonical_text(whole["sales"]),
              joined(*f.conn, "sales", older_sales, step, recent[kHistoryDocumentKey]["sales"]))
        << step;
    EXPECT_EQ(canonical_text(whole["stockMoves"]),
              joined(*f.conn, "stockMoves", older_moves, step, recent[kHistoryDocumentKey]["stockMoves"]))
        << step;
  }
  EXPECT_EQ("[]", read_history_slice(*f.conn, "sales", 4, 4).value());
  EXPECT_EQ(canonical_text(whole["sales"]), read_history_slice(*f.conn, "sales", 0, 11).value())
      << "the window may be asked for too";
}

TEST(ReadHistorySlice, RefusesSlicesOutsideTheListAndListsThatAreNoHistory) {
  StoreFixture f;
  ASSERT_OK(f.save(shop_with(history("s", {"1", "2", "3"}), history("m", {})).dump()));
  ASSERT_OK(note_page_loaded(*f.conn));
  const std::string stored = f.load();
  struct Case {
    const char* key;
    size_t from;
    size_t to;
    const char* want;
  } cases[] = {
      {"sales", 2, 1, "Trecho do histórico fora dos limites: 'sales' de 2 a 1, com 3 registros"},
      {"sales", 0, 4, "Trecho do histórico fora dos limites: 'sales' de 0 a 4, com 3 registros"},
      {"stockMoves", 1, 1,
       "Trecho do histórico fora dos limites: 'stockMoves' de 1 a 1, com 0 registros"},
      {"products", 0, 1, "Trecho do histórico fora dos limites: 'products' não é um histórico"},
      {"auditLog", 0, 0, "Trecho do histórico fora dos limites: 'auditLog' não é um histórico"},
      {"vendas", 0, 0, "Trecho do histórico fora dos limites: 'vendas' não é um histórico"},
  };
  for (const Case& c : cases) {
    Result<std::string> got = read_history_slice(*f.conn, c.key, c.from, c.to);
    ASSERT_FALSE(got.ok()) << c.key << " " << c.from << " " << c.to;
    EXPECT_EQ(Error::Kind::kInvalid, got.error().kind()) << c.want;
    EXPECT_EQ(c.want, got.error().text());
  }
  EXPECT_EQ(stored, f.load());
  EXPECT_OK(read_history_slice(*f.conn, "sales", 0, 3)) << "the refusals left the shadow usable";
}

// The indexes mean what the page believes only while the stored document is
// the one it loaded or stored: a save by another connection refuses every
// slice until the page loads again; the page's own saves do not. Reading a
// slice moves no revision.
TEST(ReadHistorySlice, RefusedAfterAChangeThePageDidNotLoad) {
  StoreFixture f;
  const Json base = shop_with(history("s", {"1", "2", "3000"}), history("m", {"1"}));
  ASSERT_OK(f.save(base.dump()));
  EXPECT_EQ(kStaleSaveText, read_history_slice(*f.conn, "sales", 0, 1).error().text())
      << "before any load";
  ASSERT_OK(note_page_loaded(*f.conn));
  ASSERT_OK(read_recent_document(*f.conn, 2000));
  const int64_t revision = stored_revision(*f.conn).value();
  ASSERT_OK(read_history_slice(*f.conn, "sales", 0, 2));
  EXPECT_EQ(revision, stored_revision(*f.conn).value());
  ASSERT_OK(write_page_changes(*f.conn, R"({"counters":{"sale":3}})", "{}", f.recorder()));
  ASSERT_OK(read_history_slice(*f.conn, "sales", 0, 2)) << "after the page's own save";
  {
    auto other = open_database(f.dir.path() / "pdv-tarvo.db").value();
    Json theirs = base;
    theirs["sales"].insert(theirs["sales"].begin(), Json{{"id", "s-outra"}, {"at", 0}});
    ASSERT_OK(write_document(*other, theirs.dump(), allow_all));
  }
  for (const char* key : {"sales", "stockMoves"}) {
    Result<std::string> got = read_history_slice(*f.conn, key, 0, 1);
    ASSERT_FALSE(got.ok()) << key;
    EXPECT_TRUE(got.error().is_denied()) << key;
    EXPECT_EQ(kStaleSaveText, got.error().text()) << key;
  }
  ASSERT_OK(note_page_loaded(*f.conn));
  EXPECT_EQ(R"([{"at":0,"id":"s-outra"}])", read_history_slice(*f.conn, "sales", 0, 1).value());
}

}  // namespace
}  // namespace pdv::test
