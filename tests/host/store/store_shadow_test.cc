// A connection that saves again and again remembers what it stored; these
// tests hold its answers to those of a fresh connection, also when the file
// changed behind its back.
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "store/sqlite.h"
#include "store_fixture.h"
#include "testutil.h"

namespace pdv::test {
namespace {

// Every stored row with its place, as a fresh connection reads them.
std::string rows_of(const std::filesystem::path& db) {
  auto conn = Connection::open(db, 1000).value();
  std::string out;
  for (const char* table : {"products", "sales", "audit_log", "meta"}) {
    std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1";
    Result<Statement> stmt = conn->prepare(sql);
    while (stmt.value().step().value()) {
      out += table;
      for (int c = 0; c < 3; ++c) out += " " + stmt.value().column_text(c);
      out += "\n";
    }
  }
  return out;
}

// Saves on a connection that stays open and, as the reference, on a new
// connection every time; both must call the same checks and store the same.
struct WarmAndCold {
  StoreFixture warm;
  StoreFixture cold;

  void save(const std::string& text, const std::string& refuse = "") {
    warm.refuse = cold.refuse = {};
    if (!refuse.empty()) warm.refuse = cold.refuse = {refuse};
    cold.conn = open_database(cold.dir.path() / "pdv-tarvo.db").value();
    Status a = warm.save(text);
    Status b = cold.save(text);
    ASSERT_EQ(b.ok(), a.ok()) << text;
    if (!b.ok()) {
      EXPECT_EQ(b.error().text(), a.error().text());
    }
    EXPECT_EQ(log_of(cold.calls), log_of(warm.calls)) << text;
    EXPECT_EQ(rows_of(cold.dir.path() / "pdv-tarvo.db"), rows_of(warm.dir.path() / "pdv-tarvo.db"));
    EXPECT_EQ(read_document(*cold.conn).value(), read_document(*warm.conn).value());
  }
};

// A product as the page writes it: members in its own order, spacing
// varied, so the same record comes in more than one source text.
std::string product(const std::string& id, int price, int style) {
  switch (style % 3) {
    case 0: return R"({"id":")" + id + R"(","name":"P )" + id + R"(","price":)" + std::to_string(price) + "}";
    case 1: return R"({"price":)" + std::to_string(price) + R"(,"name":"P )" + id + R"(","id":")" + id + "\"}";
    default: return R"({ "name" : "P )" + id + R"(", "id" : ")" + id + R"(", "price" : )" + std::to_string(price) + " }";
  }
}

}  // namespace

TEST(StoreShadow, RepeatedSavesAnswerAsAFreshConnection) {
  WarmAndCold s;
  std::mt19937 rng(11);
  struct Item {
    std::string id;
    int price;
    int style;
  };
  std::vector<Item> items;
  for (int i = 0; i < 12; ++i) items.push_back({"p" + std::to_string(i), 100 + i, 0});
  int next_id = 100;
  for (int step = 0; step < 120; ++step) {
    switch (rng() % 10) {
      case 0: items.insert(items.begin(), {"p" + std::to_string(next_id++), 5, 0}); break;
      case 1: if (!items.empty()) items.erase(items.begin() + rng() % items.size()); break;
      case 2: if (!items.empty()) items[rng() % items.size()].price += 1; break;
      case 3: if (!items.empty()) items[rng() % items.size()].style += 1; break;
      case 4: if (items.size() > 1) std::swap(items[0], items[rng() % items.size()]); break;
      case 5: if (!items.empty()) items.push_back(items[rng() % items.size()]); break;  // a duplicate id
      case 6: items.insert(items.begin() + (items.empty() ? 0 : rng() % items.size()), {"", 7, 0}); break;
      case 7: {  // one new id twice
        std::string id = "p" + std::to_string(next_id++);
        items.insert(items.begin(), {id, 1, 0});
        items.push_back({id, 2, 1});
        break;
      }
      default: break;  // the same document again
    }
    std::string products;
    for (const Item& it : items) products += (products.empty() ? "" : ",") + product(it.id, it.price, it.style);
    std::string audit = R"([{"id":"a)" + std::to_string(step) + R"(","at":1}])";
    std::string settings = step % 4 == 0 ? R"({"storeName":"A"})" : R"({"storeName":"B"})";
    std::string refuse = step % 17 == 5 ? "products" : "";
    s.save(R"({"settings":)" + settings + R"(,"products":[)" + products + R"(],"auditLog":)" + audit + "}",
           refuse);
    if (HasFatalFailure()) return;
  }
}

TEST(StoreShadow, SeesWhatAnotherConnectionCommitted) {
  StoreFixture f;
  const std::string doc = R"({"settings":{},"products":[{"id":"a","price":1},{"id":"b","price":2}]})";
  ASSERT_OK(f.save(doc));
  ASSERT_OK(f.save(doc));
  EXPECT_TRUE(f.calls.empty());
  {
    auto other = Connection::open(f.dir.path() / "pdv-tarvo.db", 1000).value();
    ASSERT_OK(other->exec(R"(UPDATE products SET data = '{"id":"a","price":9}' WHERE id = 'a';)"
                          "DELETE FROM products WHERE id = 'b'"));
  }
  EXPECT_EQ(R"([{"id":"a","price":9}])", canonical_text(parse_json(f.load()).value()["products"]));
  ASSERT_OK(f.save(doc));
  EXPECT_EQ("change products {\"id\":\"a\",\"price\":1}\ninsert products {\"id\":\"b\",\"price\":2}\n",
            log_of(f.calls));
}

// Another program (a command run beside the window) writing to the store
// while a save starts: the save waits for it, as long as the busy timeout,
// and then stores its rows over what that program committed.
TEST(StoreShadow, ASaveWaitsForAWriterOfAnotherConnection) {
  StoreFixture f;
  ASSERT_OK(f.save(R"({"settings":{},"products":[{"id":"a","price":1}]})"));
  auto other = Connection::open(f.dir.path() / "pdv-tarvo.db", 1000).value();
  ASSERT_OK(other->exec("BEGIN IMMEDIATE; UPDATE meta SET value = '{\"y\":1}' WHERE key = 'settings'"));
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_OK(other->exec("COMMIT"));
  });
  Status saved = f.save(R"({"settings":{"x":2},"products":[{"id":"a","price":1},{"id":"b","price":2}]})");
  writer.join();
  ASSERT_OK(saved);
  EXPECT_EQ("insert products {\"id\":\"b\",\"price\":2}\nchange meta:settings {\"x\":2}\n", log_of(f.calls));
  auto fresh = Connection::open(f.dir.path() / "pdv-tarvo.db", 1000).value();
  Json stored = parse_json(read_document(*fresh).value()).value();
  EXPECT_EQ(R"({"x":2})", canonical_text(stored["settings"]));
  EXPECT_EQ(2u, stored["products"].size());
}

TEST(StoreShadow, SeesRowsThisConnectionChangedOutsideTheSave) {
  StoreFixture f;
  const std::string doc = R"({"settings":{"x":1},"products":[{"id":"a","price":1}]})";
  ASSERT_OK(f.save(doc));
  ASSERT_OK(f.conn->exec(R"(UPDATE products SET pos = 4 WHERE id = 'a';)"
                         R"(UPDATE meta SET value = '{"x":2}' WHERE key = 'settings')"));
  EXPECT_EQ(R"({"x":2})", canonical_text(parse_json(f.load()).value()["settings"]));
  ASSERT_OK(f.save(doc));
  EXPECT_EQ("change meta:settings {\"x\":1}\n", log_of(f.calls));
  EXPECT_EQ(0, f.count("SELECT pos FROM products WHERE id = 'a'"));
}

TEST(StoreShadow, ALoadCanonicalisesARowAnotherProgramWrote) {
  StoreFixture f;
  ASSERT_OK(f.save(R"({"settings":{},"products":[{"id":"a"}]})"));
  f.load();  // the connection now remembers the rows
  {
    auto other = Connection::open(f.dir.path() / "pdv-tarvo.db", 1000).value();
    ASSERT_OK(other->exec(R"(UPDATE products SET data = '{ "z" : 1.50, "id" : "a" }')"));
  }
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(R"([{"id":"a","z":1.5}])", canonical_text(parse_json(f.load()).value()["products"]));
  }
  ASSERT_OK(f.save(R"({"settings":{},"products":[{"id":"a","z":1.5}]})"));
  EXPECT_EQ("change products {\"id\":\"a\",\"z\":1.5}\n", log_of(f.calls))
      << "the stored text differs from the canonical one";
}

}  // namespace pdv::test
