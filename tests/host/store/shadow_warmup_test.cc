// Rows read ahead through a second connection: the load after them gives
// what a fresh connection reads, and rows that may be stale are never taken.
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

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
  std::promise<void> held;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread ahead([&] {
    warm_store_shadow(db, [&] {
      held.set_value();
      released.wait();
    });
  });
  held.get_future().wait();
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
  release.set_value();
  load.join();
  ahead.join();
  EXPECT_EQ(fresh_read(f), doc);
  Status after = db.with([](Connection& conn) -> Status {
    EXPECT_EQ(store_shadow(conn).read_ahead, nullptr);
    EXPECT_EQ(store_shadow(conn).known_row_count(), std::optional<size_t>(3));
    return Status::Ok();
  });
  EXPECT_TRUE(after.ok());
}

}  // namespace pdv::test
