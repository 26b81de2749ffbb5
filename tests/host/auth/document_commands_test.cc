// The first save after a load, with and without the work the program does
// once the load's answer has gone: the same answer and the same store as a
// connection that never loaded.
#include "auth/document_commands.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auth/session.h"
#include "store/database.h"
#include "store/db_state.h"
#include "store/change_write.h"
#include "store/document.h"
#include "testutil.h"

namespace pdv {
namespace {

const char kSeed[] =
    R"({"settings":{"storeName":"Adega"},)"
    R"("products":[{"id":"p1","name":"Cerveja","price":450,"stock":10},)"
    R"({"id":"p2","name":"Gelo","price":900,"stock":3}],)"
    R"("sales":[{"id":"s1","number":1,"at":"2026-12-01T10:00:00.000Z","total":900,)"
    R"("items":[{"productId":"p1","qty":2,"price":450}],"payments":[{"method":"pix","amount":900}]},)"
    R"({"id":"s2","number":2,"at":"2026-12-01T11:00:00.000Z","total":900,)"
    R"("items":[{"productId":"p2","qty":1,"price":900}],"payments":[{"method":"dinheiro","amount":900}]}],)"
    R"("users":[{"id":"u1","name":"Dona","role":"admin"}]})";

// A store seeded with kSeed and a new connection to it, as at start-up.
struct Opened {
  test::TempDir dir;
  Db db;
  AuthState auth;

  Opened() {
    std::filesystem::path path = dir.path() / "pdv-tarvo.db";
    auto first = open_database(path);
    EXPECT_TRUE(first.ok());
    EXPECT_TRUE(prepare_database(*first.value(), dir.path() / "backups").ok());
    db.put(std::move(first).value());
    set_session(auth, SessionUser{"u1", "Dona", "admin"});
    EXPECT_TRUE(save_db(db, auth, kSeed).ok());
    db.put(open_database(path).value());
  }

  std::string loaded() { return load_db(db, auth).value().get<std::string>(); }
  std::string stored() {
    return db.with([](Connection& c) { return read_document(c); }).value();
  }
};

// What the page may send first: the load's text itself, or it changed.
struct FirstSave {
  const char* what;
  std::function<std::string(const std::string& loaded)> make;
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(FirstSaveAfterLoad, AnswersAndStoresAsWithoutTheWorkAfterTheLoad) {
  const std::vector<FirstSave> cases = {
      {"the loaded text", [](const std::string& t) { return t; }},
      {"one sale changed",
       [](const std::string& t) { return replaced(t, R"("total":900)", R"("total":901)"); }},
      {"a product gone",
       [](const std::string& t) {
         return replaced(t, R"(,{"id":"p2","name":"Gelo","price":900,"stock":3})", "");
       }},
      {"a product's members in the page's order",
       [](const std::string& t) {
         return replaced(t, R"({"id":"p1","name":"Cerveja","price":450,"stock":10})",
                         R"({"stock":10,"price":450,"name":"Cerveja","id":"p1"})");
       }},
      {"a new sale",
       [](const std::string& t) {
         return replaced(t, R"("sales":[)",
                         R"("sales":[{"id":"s0","number":3,"at":"2026-12-02T01:30:00.000Z",)"
                         R"("total":450,"items":[],"payments":[]},)");
       }},
      {"a text that is no document", [](const std::string&) { return std::string("{\"sales\":"); }},
  };
  for (const FirstSave& c : cases) {
    // The reference never loaded: its save reads every element anew.
    Opened cold;
    Opened plain;
    Opened prepared;
    std::string text = c.make(plain.loaded());
    ASSERT_EQ(text, c.make(prepared.loaded())) << c.what;
    after_load_db(prepared.db);
    Result<Json> want = save_db(cold.db, cold.auth, text);
    for (Opened* shop : {&plain, &prepared}) {
      Result<Json> got = save_db(shop->db, shop->auth, text);
      ASSERT_EQ(want.ok(), got.ok()) << c.what;
      if (!want.ok()) {
        EXPECT_EQ(want.error().text(), got.error().text()) << c.what;
      }
      EXPECT_EQ(cold.stored(), shop->stored()) << c.what;
      // And the save after it.
      ASSERT_TRUE(save_db(shop->db, shop->auth, cold.stored()).ok()) << c.what;
      EXPECT_EQ(cold.stored(), shop->stored()) << c.what;
    }
  }
}

// The work after the load needs nothing of the session and fails nothing:
// with no load before it, or no connection at all, it does nothing.
TEST(FirstSaveAfterLoad, TheWorkAfterTheLoadAloneChangesNothing) {
  Opened shop;
  std::string before = shop.stored();
  after_load_db(shop.db);
  EXPECT_EQ(before, shop.stored());
  Db none;
  after_load_db(none);
}


// A second copy of the program stores a sale after this page loaded: the
// page's save is refused with a text that says so and leaves the other
// sale, and the page's next save after loading again goes through. Calls
// that send the whole document with no page behind them (save_db) are not
// held to the page's load.
TEST(StaleSave, ASaveBuiltOnADocumentChangedElsewhereIsRefused) {
  Opened shop;
  shop.loaded();
  Db other;
  other.put(open_database(shop.dir.path() / "pdv-tarvo.db").value());
  AuthState other_auth;
  set_session(other_auth, SessionUser{"u1", "Dona", "admin"});
  std::string theirs = replaced(shop.stored(), R"("sales":[)",
                                R"("sales":[{"id":"s-outra","number":3,"at":5,"total":1},)");
  ASSERT_TRUE(save_db(other, other_auth, theirs).ok());
  const std::string stored = shop.stored();
  SaveChangesRequest drop_sale{"{}", R"({"n":{"sales":2},"del":{"sales":["s-outra"]}})"};
  SaveChangesRequest counter{R"({"counters":{"sale":9}})", "{}"};
  SaveChangesRequest whole{replaced(stored, R"({"at":5,"id":"s-outra","number":3,"total":1},)", ""), "{}", true};
  for (const SaveChangesRequest* r : {&drop_sale, &counter, &whole}) {
    Result<Json> got = save_changes(shop.db, shop.auth, *r);
    ASSERT_FALSE(got.ok()) << r->put;
    EXPECT_EQ(kStaleSaveText, got.error().text());
    EXPECT_EQ(stored, shop.stored());
  }
  shop.loaded();
  ASSERT_TRUE(save_changes(shop.db, shop.auth, counter).ok());
  ASSERT_TRUE(save_changes(shop.db, shop.auth, {R"({"counters":{"sale":10}})", "{}"}).ok())
      << "the page's own stored save is its new base";
  EXPECT_NE(std::string::npos, shop.stored().find("s-outra"));
  EXPECT_TRUE(save_db(shop.db, shop.auth, stored).ok());
}

// The change set is judged by the same rules as the whole document: an
// operator may not delete a sale either way, and one change refused
// stores none of the others.
TEST(StaleSave, TheChangeSetMeetsTheRulesOfTheRole) {
  Opened shop;
  set_session(shop.auth, SessionUser{"u2", "Op", "operador"});
  shop.loaded();
  const std::string stored = shop.stored();
  Result<Json> got = save_changes(
      shop.db, shop.auth, {R"({"counters":{"sale":9}})", R"({"n":{"sales":1},"del":{"sales":["s1"]}})"});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(0u, got.error().text().rfind("Sem permiss", 0)) << got.error().text();
  EXPECT_EQ(stored, shop.stored());
}

}  // namespace
}  // namespace pdv
