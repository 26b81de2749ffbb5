// Rows read ahead through a second connection: the load after them gives
// what a fresh connection reads, and rows that may be stale are never taken.
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "store/db_state.h"
#include "store/shadow_warmup.h"
#include "store/store_shadow.h"
#include "store_fixture.h"

namespace pdv::test {
namespace {

constexpr char kDoc[] =
    R"({"products":[{"id":"p1","name":"Cerveja","price":500}],)"
    R"("sales":[{"id":"s1","total":500},{"id":"s2","total":700}],"settings":{"storeName":"Adega"}})";

// The document as a new connection to the same file reads it.
std::string fresh_read(const StoreFixture& f) {
  return read_document(*open_database(f.dir.path() / "pdv-tarvo.db").value()).value();
}

// The read-ahead of "db" on a thread of its own, held open once it has read
// the rows until release().
class HeldReadAhead {
 public:
  explicit HeldReadAhead(Db& db) : released_(release_.get_future().share()) {
    std::promise<void> held;
    std::future<void> reading = held.get_future();
    thread_ = std::thread([this, &db, held = std::move(held)]() mutable {
      warm_store_shadow(db, [&] {
        held.set_value();
        released_.wait();
      });
    });
    reading.wait();
  }
  ~HeldReadAhead() { release(); }
  void release() {
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> release_;
  std::shared_future<void> released_;
  std::thread thread_;
};

}  // namespace

TEST(ShadowWarmup, LoadAfterItReadsWhatIsStored) {
  StoreFixture f;
  ASSERT_TRUE(f.save(kDoc).ok());
  Db db;
  db.put(open_database(f.dir.path() / "pdv-tarvo.db").value());
  warm_store_shadow(db);
  db.with([&](Connection& conn) -> Status {
    EXPECT_EQ(store_shadow(conn).known_row_count(), std::optional<size_t>(3));
    EXPECT_EQ(read_document(conn).value(), fresh_read(f));
    return Status::Ok();
  });
  // Written by another connection after the warm-up: the load sees it.
  ASSERT_TRUE(f.conn->exec("UPDATE sales SET data = '{\"id\":\"s2\",\"total\":900}' WHERE id = 's2'").ok());
  db.with([&](Connection& conn) -> Status {
    std::string doc = read_document(conn).value();
    EXPECT_NE(doc.find("\"total\":900"), std::string::npos) << doc;
    EXPECT_EQ(doc, fresh_read(f));
    return Status::Ok();
  });
}

TEST(ShadowWarmup, RowsReadBeforeAChangeAreNotTaken) {
  struct Case {
    const char* what;
    void (*between)(Connection& shared, StoreFixture& other);
  };
  const Case cases[] = {
      {"written by the shared connection",
       [](Connection& shared, StoreFixture&) {
         ASSERT_TRUE(shared.exec("UPDATE meta SET value = '{}' WHERE key = 'settings'").ok());
       }},
      {"committed by another connection",
       [](Connection&, StoreFixture& other) {
         ASSERT_TRUE(other.conn->exec("UPDATE meta SET value = '{}' WHERE key = 'settings'").ok());
       }},
      {"file replaced by other means (forget)",
       [](Connection& shared, StoreFixture&) { store_shadow(shared).forget(); }},
  };
  for (const Case& c : cases) {
    StoreFixture f;
    ASSERT_TRUE(f.save(kDoc).ok());
    auto shared = open_database(f.dir.path() / "pdv-tarvo.db").value();
    auto reader = open_database(f.dir.path() / "pdv-tarvo.db").value();
    int64_t version = shared->data_version().value();
    int64_t changes = shared->total_changes();
    ASSERT_TRUE(prepare_shadow(*reader).ok());
    c.between(*shared, f);
    if (std::string(c.what).find("forget") != std::string::npos) {
      // forget() drops the read-ahead under way, so it takes nothing.
      EXPECT_EQ(store_shadow(*shared).read_ahead, nullptr) << c.what;
      continue;
    }
    store_shadow(*shared).adopt(store_shadow(*reader), *shared, version, changes);
    EXPECT_EQ(store_shadow(*shared).known_row_count(), std::nullopt) << c.what;
    EXPECT_EQ(read_document(*shared).value(), fresh_read(f)) << c.what;
  }
}

// The read-ahead held open once it has read the rows, as on a slow, busy
// computer: the shared connection still writes at once (the read-ahead
// holds no write lock), and a load meanwhile waits for the rows read ahead
// and takes them, rather than fail or read the store a second time.
TEST(ShadowWarmup, HeldOpenItBlocksNoWriteAndALoadWaitsForItsRows) {
  StoreFixture f;
  ASSERT_TRUE(f.save(kDoc).ok());
  Db db;
  db.put(open_database(f.dir.path() / "pdv-tarvo.db").value());
  HeldReadAhead ahead(db);
  Status wrote = db.with([](Connection& conn) {
    return in_transaction(conn, [&] { return conn.exec("UPDATE kv SET value = value WHERE 0"); });
  });
  EXPECT_TRUE(wrote.ok()) << wrote.error().text();
  std::atomic<bool> loaded{false};
  std::string doc;
  std::thread load([&] {
    Status read = db.with([&](Connection& conn) -> Status {
      Result<std::string> got = read_document(conn);
      if (!got.ok()) return got.error();
      doc = got.value();
      return Status::Ok();
    });
    EXPECT_TRUE(read.ok()) << read.error().text();
    loaded = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(loaded) << "the load waits for the rows read ahead";
  ahead.release();
  load.join();
  EXPECT_EQ(fresh_read(f), doc);
  Status after = db.with([](Connection& conn) -> Status {
    EXPECT_EQ(store_shadow(conn).read_ahead, nullptr);
    EXPECT_EQ(store_shadow(conn).known_row_count(), std::optional<size_t>(3));
    return Status::Ok();
  });
  EXPECT_TRUE(after.ok());
}

// A shop whose histories hold what the recent load's cut must weigh: older
// sales cancelled since the cut or long ago, one a recent sale returns
// goods of, records after the cut with no instant or an older one, and
// floats and texts for instants.
Json shop_of_many_kinds() {
  Json sales = Json::array();
  for (int i = 1; i <= 12; ++i) {
    sales.push_back({{"id", "s" + std::to_string(i)}, {"at", 1000 * i}, {"total", 100}});
  }
  sales[0]["canceledAt"] = 6500;
  sales[1]["canceledAt"] = 2500;
  sales[2]["canceledAt"] = "7000";
  sales[3]["canceledAt"] = 6000.5;
  sales[8]["ret"] = {{"of", "s2"}};
  sales[9]["ret"] = {{"of", "s9"}};
  sales[10].erase("at");
  sales[11]["at"] = 1500;
  Json moves = Json::array();
  const char* ats[] = {"500", "5999.5", "6000", "\"6500\"", "null", "1000", "9000.0"};
  for (size_t i = 0; i < std::size(ats); ++i) {
    Json at = parse_json(ats[i]).value();
    moves.push_back({{"id", "m" + std::to_string(i)}, {"at", at}, {"qty", -1}});
  }
  return {{"settings", {{"storeName", "Adega"}}},
          {"products", Json::array({{{"id", "p1"}, {"name", "Cerveja"}, {"price", 450}}})},
          {"users",
           Json::array({{{"id", "u1"}, {"name", "Ana"}, {"role", "admin"}, {"pin", "1234"}}})},
          {"auditLog", Json::array({{{"id", "a2"}, {"at", 9000}}, {{"id", "a1"}, {"at", 100}}})},
          {"sales", sales},
          {"stockMoves", moves}};
}

// The read-ahead held open once it has read the rows: a load of the recent
// part meanwhile is answered without waiting for it, and gives the same
// text as that load gives once the rows read ahead are taken, and as a new
// connection reads. Cuts before, among and after the records.
TEST(ShadowWarmup, HeldOpenARecentLoadIsAnsweredWithoutItAndTheSame) {
  StoreFixture f;
  ASSERT_OK(f.save(shop_of_many_kinds().dump()));
  // A recent record stored by another program, in a text not canonical.
  ASSERT_OK(f.conn->exec(
      R"(UPDATE sales SET data = '{ "total" : 100, "at" : 8000, "id" : "s8"}' WHERE id = 's8')"));
  Db db;
  db.put(open_database(f.dir.path() / "pdv-tarvo.db").value());
  HeldReadAhead ahead(db);
  const int64_t cuts[] = {0, 6000, 9500, 20000};
  std::vector<std::string> early;
  for (int64_t cut : cuts) {
    std::future<Result<std::string>> load = std::async(std::launch::async, [&db, cut] {
      return db.with([cut](Connection& conn) { return read_recent_document(conn, cut); });
    });
    ASSERT_EQ(std::future_status::ready, load.wait_for(std::chrono::seconds(30)))
        << cut << ": the recent load waits for the rows read ahead";
    Result<std::string> got = load.get();
    ASSERT_OK(got) << cut;
    early.push_back(got.value());
  }
  Status still = db.with([](Connection& conn) -> Status {
    EXPECT_TRUE(store_shadow(conn).reading_ahead());
    return Status::Ok();
  });
  EXPECT_OK(still);
  ahead.release();
  for (size_t i = 0; i < std::size(cuts); ++i) {
    Status after = db.with([&](Connection& conn) -> Status {
      EXPECT_EQ(store_shadow(conn).known_row_count(), std::optional<size_t>(23))
          << "the rows read ahead are taken";
      EXPECT_EQ(read_recent_document(conn, cuts[i]).value(), early[i]) << cuts[i];
      return Status::Ok();
    });
    EXPECT_OK(after);
    auto fresh = open_database(f.dir.path() / "pdv-tarvo.db").value();
    EXPECT_EQ(read_recent_document(*fresh, cuts[i]).value(), early[i]) << cuts[i];
  }
  const Json middle = parse_json(early[1]).value();
  EXPECT_EQ(Json({{"sales", 5}, {"stockMoves", 2}}), middle[kHistoryOlderKey]);
  std::vector<std::string> linked;
  for (const Json& sale : middle[kHistoryLinkedKey]["sales"]) {
    linked.push_back(sale["id"].get<std::string>());
  }
  EXPECT_EQ((std::vector<std::string>{"s1", "s2", "s4"}), linked);
}

}  // namespace pdv::test
