// The first save after a load, with and without the work the program does
// once the load's answer has gone: the same answer and the same store as a
// connection that never loaded.
#include "auth/document_commands.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "auth/session.h"
#include "json/canonical_json.h"
#include "store/change_write.h"
#include "store/database.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/page_revisions.h"
#include "store/store_shadow.h"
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

// Two sales and three stock moves before the cut of kRecentFrom, one of each
// after it.
const char kHistories[] =
    R"({"settings":{"storeName":"Adega"},)"
    R"("products":[{"id":"p1","name":"Cerveja","price":450,"stock":10}],)"
    R"("sales":[{"id":"s1","number":1,"at":1000,"total":450},{"id":"s2","number":2,"at":2000,"total":450},)"
    R"({"id":"s3","number":3,"at":3000,"total":450}],)"
    R"("stockMoves":[{"id":"m1","productId":"p1","qty":-1,"type":"venda","at":1000},)"
    R"({"id":"m2","productId":"p1","qty":-1,"type":"venda","at":2000},)"
    R"({"id":"m3","productId":"p1","qty":5,"type":"entrada","at":2100},)"
    R"({"id":"m4","productId":"p1","qty":-1,"type":"venda","at":3000}],)"
    R"("users":[{"id":"u1","name":"Dona","role":"admin"}]})";
const char kRecentFrom[] = "2500";

// A store seeded with kSeed and a new connection to it, as at start-up.
struct Opened {
  test::TempDir dir;
  Db db;
  AuthState auth;

  explicit Opened(const std::string& seed = kSeed) {
    std::filesystem::path path = dir.path() / "pdv-tarvo.db";
    auto first = open_database(path);
    EXPECT_TRUE(first.ok());
    EXPECT_TRUE(prepare_database(*first.value(), dir.path() / "backups").ok());
    db.put(std::move(first).value());
    set_session(auth, SessionUser{"u1", "Dona", "admin"});
    EXPECT_TRUE(save_db(db, auth, seed).ok());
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

// A load of the recent part leaves the work after it to the next whole
// save, which stores what it would without it; a whole load does it.
TEST(FirstSaveAfterLoad, ALoadOfTheRecentPartLeavesTheWorkToTheNextWholeSave) {
  auto remembered = [](Db& db) {
    return db.with([](Connection& c) { return Result<size_t>(store_shadow(c).memo.size()); }).value();
  };
  Opened cold;
  Opened shop;
  LoadDbRequest recent;
  recent.recent_from = "0";
  Result<Json> part = load_db(shop.db, shop.auth, recent);
  ASSERT_TRUE(part.ok());
  after_load_db(shop.db);
  EXPECT_EQ(0u, remembered(shop.db));
  std::string text = shop.loaded();
  std::string changed = replaced(text, R"("total":900)", R"("total":910)");
  ASSERT_TRUE(save_db(cold.db, cold.auth, changed).ok());
  ASSERT_TRUE(load_db(shop.db, shop.auth, recent).ok());
  ASSERT_TRUE(save_db(shop.db, shop.auth, changed).ok());
  EXPECT_EQ(cold.stored(), shop.stored());
  shop.loaded();
  after_load_db(shop.db);
  EXPECT_LT(0u, remembered(shop.db));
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

// Two pages of one program, each with the token its load made: one page's
// store makes the other's document stale, not its own, and a page loaded
// again under a new token saves on what it loaded.
TEST(StaleSave, EachPageIsJudgedByWhatItLastLoadedOrStored) {
  Opened shop(kHistories);
  auto load = [&](const std::string& page) {
    return load_db(shop.db, shop.auth, {std::string(kRecentFrom), page});
  };
  auto sale_counter = [](int n, const std::string& page) {
    return SaveChangesRequest{R"({"counters":{"sale":)" + std::to_string(n) + "}}", "{}", false, page};
  };
  ASSERT_OK(load("page-a"));
  ASSERT_OK(load("page-b"));
  ASSERT_OK(save_changes(shop.db, shop.auth, sale_counter(4, "page-a")));
  const std::string stored = shop.stored();

  SaveChangesRequest whole{replaced(stored, R"("sale":4)", R"("sale":7)"), "{}", true, "page-b"};
  for (const SaveChangesRequest& r : {sale_counter(5, "page-b"), whole}) {
    Result<Json> got = save_changes(shop.db, shop.auth, r);
    ASSERT_FALSE(got.ok()) << r.put;
    EXPECT_EQ(kStaleSaveText, got.error().text());
  }
  EXPECT_EQ(kStaleSaveText,
            load_history(shop.db, shop.auth, {"sales", "0", "1", "page-b"}).error().text());
  EXPECT_EQ(stored, shop.stored());

  EXPECT_OK(load_history(shop.db, shop.auth, {"sales", "0", "1", "page-a"}));
  ASSERT_OK(save_changes(shop.db, shop.auth, sale_counter(6, "page-a")))
      << "the page's own stored save is its new base";
  EXPECT_EQ(kStaleSaveText,
            save_changes(shop.db, shop.auth, sale_counter(7, "page-b")).error().text());

  // Page b reloaded: a new token, saving on what it loaded.
  ASSERT_OK(load("page-b2"));
  ASSERT_OK(save_changes(shop.db, shop.auth, sale_counter(8, "page-b2")));
  EXPECT_EQ(kStaleSaveText,
            save_changes(shop.db, shop.auth, sale_counter(9, "page-a")).error().text());
  EXPECT_NE(std::string::npos, shop.stored().find(R"("sale":8)"));
}

// A caller without a token (an older page, a tool) keeps the one revision
// of before, apart from the pages that send theirs.
TEST(StaleSave, ACallerWithoutATokenIsJudgedAsBefore) {
  Opened shop;
  shop.loaded();
  ASSERT_OK(load_db(shop.db, shop.auth, {std::nullopt, "page-a"}));
  ASSERT_OK(save_changes(shop.db, shop.auth, {R"({"counters":{"sale":3}})", "{}"}));
  EXPECT_EQ(kStaleSaveText,
            save_changes(shop.db, shop.auth, {R"({"counters":{"sale":4}})", "{}", false, "page-a"})
                .error()
                .text());
  ASSERT_OK(save_changes(shop.db, shop.auth, {R"({"counters":{"sale":5}})", "{}"}));
  ASSERT_OK(load_db(shop.db, shop.auth, {std::nullopt, "page-a"}));
  ASSERT_OK(save_changes(shop.db, shop.auth, {R"({"counters":{"sale":6}})", "{}", false, "page-a"}));
  EXPECT_EQ(kStaleSaveText,
            save_changes(shop.db, shop.auth, {R"({"counters":{"sale":7}})", "{}"}).error().text());
}

// A token no page makes is refused before anything is read or written;
// a page long gone (many loads since) is forgotten and loads again.
TEST(StaleSave, RefusesATokenNoPageMakesAndForgetsLongGonePages) {
  Opened shop;
  const std::string stored = shop.stored();
  for (const std::string& bad : {std::string("page a"), std::string("pá"), std::string(65, 'x')}) {
    Result<Json> loaded = load_db(shop.db, shop.auth, {std::nullopt, bad});
    ASSERT_FALSE(loaded.ok()) << bad;
    EXPECT_EQ(0u, loaded.error().text().rfind(kPageTokenText, 0)) << loaded.error().text();
    Result<Json> saved = save_changes(shop.db, shop.auth, {R"({"counters":{"sale":9}})", "{}", false, bad});
    ASSERT_FALSE(saved.ok()) << bad;
    EXPECT_EQ(0u, saved.error().text().rfind(kPageTokenText, 0)) << saved.error().text();
    EXPECT_FALSE(lock_session(shop.db, shop.auth, {"{}", "{}", false, bad}).ok()) << bad;
  }
  EXPECT_EQ(stored, shop.stored());
  ASSERT_OK(load_db(shop.db, shop.auth, {std::nullopt, std::string(64, 'x')}));
  for (size_t i = 0; i < PageRevisions::kMaxPages; ++i) {
    ASSERT_OK(load_db(shop.db, shop.auth, {std::nullopt, "page-" + std::to_string(i)}));
  }
  EXPECT_EQ(kStaleSaveText,
            save_changes(shop.db, shop.auth, {R"({"counters":{"sale":9}})", "{}", false, std::string(64, 'x')})
                .error()
                .text());
  EXPECT_OK(save_changes(shop.db, shop.auth, {R"({"counters":{"sale":9}})", "{}", false, "page-0"}));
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
      shop.db, shop.auth, {R"({"counters":{"sale":9}})", R"({"n":{"sales":1},"del":{"sales":["s2"]}})"});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(0u, got.error().text().rfind("Sem permiss", 0)) << got.error().text();
  EXPECT_EQ(stored, shop.stored());
}

// The administrator's change set held at a lock: a price change and a sale
// with a discount above the operator's cap (10 % of 1000).
const SaveChangesRequest kAdminHeld{
    R"({"products":[{"id":"p1","name":"Cerveja","price":500,"stock":8}],)"
    R"("sales":[{"id":"s3","number":3,"at":"2026-12-01T12:00:00.000Z","total":900,"discount":100,)"
    R"("items":[{"productId":"p1","qty":2,"price":500}],"payments":[{"method":"pix","amount":900}]}]})",
    R"({"n":{"products":2,"sales":3},"at":{"products":[0],"sales":[2]}})"};

TEST(HeldChanges, ALockedOperatorsChangesAreStoredAsHersWhoeverSignsIn) {
  Opened shop;
  shop.loaded();
  ASSERT_TRUE(lock_session(shop.db, shop.auth, kAdminHeld).ok());
  EXPECT_FALSE(current_session_user(shop.auth)) << "the lock ends the session on the host";
  // Nothing of the locked session answers, her own save included.
  EXPECT_EQ(kSessionExpired, load_db(shop.db, shop.auth).error().text());
  EXPECT_EQ(kSessionExpired, save_changes(shop.db, shop.auth, kAdminHeld).error().text());
  EXPECT_EQ(kSessionExpired, lock_session(shop.db, shop.auth, kAdminHeld).error().text());

  // The operator signs in at the same till and saves first: the held set
  // goes in ahead, under the administrator's rules.
  set_session(shop.auth, SessionUser{"u2", "Op", "operador"});
  ASSERT_TRUE(save_changes(shop.db, shop.auth, {R"({"counters":{"sale":3}})", "{}"}).ok());
  Json stored = parse_json(shop.stored()).value();
  EXPECT_EQ(500, stored["products"][0]["price"]);
  EXPECT_EQ(8, stored["products"][0]["stock"]);
  ASSERT_EQ(3u, stored["sales"].size());
  EXPECT_EQ(100, stored["sales"][2]["discount"]);
  EXPECT_EQ(3, stored["counters"]["sale"]);
  EXPECT_EQ(Json(0), store_held(shop.db, shop.auth).value());
  // The same set sent by the operator is refused: it was stored as hers.
  shop.loaded();
  SaveChangesRequest again = kAdminHeld;
  again.put = replaced(again.put, R"("price":500)", R"("price":550)");
  EXPECT_FALSE(save_changes(shop.db, shop.auth, again).ok());
}

TEST(HeldChanges, StoredBehindTheLockWithoutASessionAndLoadedWithTheStore) {
  Opened shop;
  shop.loaded();
  ASSERT_TRUE(lock_session(shop.db, shop.auth, kAdminHeld).ok());
  EXPECT_EQ(Json(0), store_held(shop.db, shop.auth).value());
  EXPECT_NE(std::string::npos, shop.stored().find(R"("discount":100)"));
  EXPECT_EQ(Json(0), store_held(shop.db, shop.auth).value()) << "stored once";

  Opened next;
  next.loaded();
  ASSERT_TRUE(lock_session(next.db, next.auth, kAdminHeld).ok());
  set_session(next.auth, SessionUser{"u2", "Op", "operador"});
  EXPECT_NE(std::string::npos, next.loaded().find(R"("discount":100)"))
      << "a load after the lock holds what the lock held";
}

// A set held at a lock is the locking page's: stored behind the lock, it
// is that page's base, and another page's document is stale after it.
TEST(HeldChanges, TheHeldSetIsTheLockingPagesBase) {
  Opened shop;
  ASSERT_OK(load_db(shop.db, shop.auth, {std::nullopt, "page-a"}));
  ASSERT_OK(load_db(shop.db, shop.auth, {std::nullopt, "page-b"}));
  SaveChangesRequest held = kAdminHeld;
  held.page = "page-a";
  ASSERT_OK(lock_session(shop.db, shop.auth, held));
  set_session(shop.auth, SessionUser{"u1", "Dona", "admin"});
  EXPECT_EQ(Json(0), store_held(shop.db, shop.auth).value());
  EXPECT_NE(std::string::npos, shop.stored().find(R"("discount":100)"));
  EXPECT_OK(save_changes(shop.db, shop.auth, {R"({"counters":{"sale":3}})", "{}", false, "page-a"}));
  EXPECT_EQ(kStaleSaveText,
            save_changes(shop.db, shop.auth, {R"({"counters":{"sale":4}})", "{}", false, "page-b"})
                .error()
                .text());
}

// A held set the store's order refuses (another program stored meanwhile)
// is dropped like a refused save, and the page, which took it as stored,
// must load again before its next save goes.
TEST(HeldChanges, ARefusedSetIsDroppedAndThePageLoadsAgain) {
  Opened shop;
  shop.loaded();
  ASSERT_TRUE(lock_session(shop.db, shop.auth, kAdminHeld).ok());
  Db other;
  other.put(open_database(shop.dir.path() / "pdv-tarvo.db").value());
  AuthState other_auth;
  set_session(other_auth, SessionUser{"u1", "Dona", "admin"});
  ASSERT_TRUE(save_db(other, other_auth, replaced(shop.stored(), R"("storeName":"Adega")",
                                                  R"("storeName":"Adega Nova")")).ok());
  EXPECT_EQ(Json(0), store_held(shop.db, shop.auth).value());
  EXPECT_EQ(std::string::npos, shop.stored().find(R"("discount":100)"));
  set_session(shop.auth, SessionUser{"u1", "Dona", "admin"});
  Result<Json> next = save_changes(shop.db, shop.auth, {R"({"counters":{"sale":3}})", "{}"});
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(kStaleSaveText, next.error().text());
}


TEST(RecentLoad, RefusesACutThatIsNoDecimalIntegerAndReadsNothing) {
  for (const char* text :
       {"", "abc", "-5", "+5", " 5", "5 ", "1e3", "2500.0", "0x10", "99999999999999999999"}) {
    Opened shop(kHistories);
    Result<Json> got = load_db(shop.db, shop.auth, {text});
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_EQ(std::string("Data de corte do histórico inválida: '") + text + "'",
              got.error().text());
    Result<Json> save = save_changes(shop.db, shop.auth, {R"({"counters":{"sale":9}})", "{}"});
    ASSERT_FALSE(save.ok()) << "the refused load is no load of the page: " << text;
    EXPECT_EQ(kStaleSaveText, save.error().text());
  }
}

TEST(RecentLoad, WithoutACutOrWithOneEveryRecordIsInTheWholeDocumentOrASlice) {
  Opened shop(kHistories);
  const std::string whole = shop.loaded();
  EXPECT_EQ(whole, load_db(shop.db, shop.auth, {std::nullopt}).value().get<std::string>());
  Result<Json> recent = load_db(shop.db, shop.auth, {kRecentFrom});
  ASSERT_OK(recent);
  Json answer = parse_json(recent.value().get<std::string>()).value();
  EXPECT_EQ(Json({{"sales", 2}, {"stockMoves", 3}}), answer[kHistoryOlderKey]);
  Json doc = answer[kHistoryDocumentKey];
  // The older records in slices, each answer a JSON string holding an array.
  using Slices = std::vector<std::pair<const char*, const char*>>;
  auto older = [&](const char* key, const Slices& slices) {
    Json list = Json::array();
    for (const auto& [from, to] : slices) {
      Result<Json> got = load_history(shop.db, shop.auth, {key, from, to});
      EXPECT_OK(got) << key << " " << from;
      if (!got.ok() || !got.value().is_string()) return Json::array();
      Json records = parse_json(got.value().get<std::string>()).value();
      for (Json& record : records) list.push_back(record);
    }
    return list;
  };
  const std::pair<const char*, Slices> histories[] = {
      {"sales", {{"0", "2"}}}, {"stockMoves", {{"0", "1"}, {"1", "1"}, {"1", "3"}}}};
  for (const auto& [key, slices] : histories) {
    Json list = older(key, slices);
    for (Json& record : doc[key]) list.push_back(record);
    doc[key] = list;
  }
  EXPECT_EQ(whole, canonical_text(doc));
}

TEST(LoadHistory, RefusesIndexesThatAreNoDecimalIntegers) {
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {{"-1", "2"}, {"0", "1.5"}, {"", "1"},
               {" 1", "2"}, {"0", "abc"}, {"0", "99999999999999999999"}};
  Opened shop(kHistories);
  ASSERT_OK(load_db(shop.db, shop.auth, {kRecentFrom}));
  for (const Case& c : cases) {
    Result<Json> got = load_history(shop.db, shop.auth, {"sales", c.from, c.to});
    ASSERT_FALSE(got.ok()) << c.from << " " << c.to;
    EXPECT_EQ(std::string("Trecho do histórico fora dos limites: 'sales' de '") + c.from + "' a '" +
                  c.to + "'",
              got.error().text());
  }
  EXPECT_EQ("Trecho do histórico fora dos limites: 'sales' de 1 a 4, com 3 registros",
            load_history(shop.db, shop.auth, {"sales", "1", "4"}).error().text());
}

TEST(LoadHistory, NeedsASessionAndAPageThatLoadedWhatIsStored) {
  Opened shop(kHistories);
  EXPECT_EQ(kStaleSaveText, load_history(shop.db, shop.auth, {"sales", "0", "1"}).error().text())
      << "nothing loaded yet";
  ASSERT_OK(load_db(shop.db, shop.auth, {kRecentFrom}));
  Db other;
  other.put(open_database(shop.dir.path() / "pdv-tarvo.db").value());
  AuthState other_auth;
  set_session(other_auth, SessionUser{"u1", "Dona", "admin"});
  ASSERT_OK(
      save_db(other, other_auth, replaced(shop.stored(), R"("total":450})", R"("total":451})")));
  EXPECT_EQ(kStaleSaveText, load_history(shop.db, shop.auth, {"sales", "0", "1"}).error().text());
  ASSERT_OK(load_db(shop.db, shop.auth, {kRecentFrom}));
  EXPECT_OK(load_history(shop.db, shop.auth, {"sales", "0", "1"}));
  set_session(shop.auth, std::nullopt);
  EXPECT_EQ(kSessionExpired, load_history(shop.db, shop.auth, {"sales", "0", "1"}).error().text());
  EXPECT_EQ(kSessionExpired, load_db(shop.db, shop.auth, {kRecentFrom}).error().text());
  EXPECT_EQ(kSessionExpired, load_db(shop.db, shop.auth, {"abc"}).error().text());
}

// After a recent load the page's change set gives full-list lengths and
// indexes: each role's set is stored or refused exactly as the whole
// document with the same changes, saved after a whole load.
TEST(RecentLoad, TheChangeSetAfterItMeetsTheRulesAsTheWholeSave) {
  struct Case {
    const char* role;
    bool delete_move;
    bool stored;
  } cases[] = {{"admin", true, true},
               {"gerente", true, true},
               {"operador", false, true},
               {"operador", true, false}};
  // The recent sale s3 gets a delivery note, s4 is new and m4, the recent
  // move, goes.
  const std::string s3 = R"({"at":3000,"id":"s3","number":3,"total":450})";
  const std::string s3_after =
      R"({"at":3000,"delivery":"balcão","id":"s3","number":3,"total":450})";
  const std::string s4 = R"({"at":4000,"id":"s4","number":4,"total":450})";
  const std::string m4 = R"(,{"at":3000,"id":"m4","productId":"p1","qty":-1,"type":"venda"})";
  for (const Case& c : cases) {
    const std::string what = std::string(c.role) + (c.delete_move ? " deleting a move" : "");
    Opened whole(kHistories);
    Opened windowed(kHistories);
    for (Opened* shop : {&whole, &windowed}) {
      set_session(shop->auth, SessionUser{"u9", "Quem", c.role});
    }
    std::string text = replaced(whole.loaded(), s3, s3_after + "," + s4);
    if (c.delete_move) text = replaced(text, m4, "");
    Result<Json> want = save_changes(whole.db, whole.auth, {text, "{}", true});
    ASSERT_EQ(c.stored, want.ok()) << what;
    ASSERT_OK(load_db(windowed.db, windowed.auth, {kRecentFrom}));
    const std::string put = R"({"sales":[)" + s3_after + "," + s4 + "]}";
    const std::string layout =
        c.delete_move
            ? R"({"n":{"sales":4,"stockMoves":3},"at":{"sales":[2,3]},"del":{"stockMoves":["m4"]}})"
            : R"({"n":{"sales":4},"at":{"sales":[2,3]}})";
    Result<Json> got = save_changes(windowed.db, windowed.auth, {put, layout});
    ASSERT_EQ(want.ok(), got.ok()) << what << ": " << (got.ok() ? "" : got.error().text());
    if (!want.ok()) {
      EXPECT_EQ(want.error().text(), got.error().text()) << what;
    }
    EXPECT_EQ(whole.stored(), windowed.stored()) << what;
  }
}

}  // namespace
}  // namespace pdv
