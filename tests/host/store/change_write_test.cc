// The page's save of what changed: the same rows and the same checks as
// the whole-document save of the page's document, and the refusal of a
// save built on a document that something else changed since.
#include "store/change_write.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/database.h"
#include "store/save_parts.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "store_fixture.h"
#include "testutil.h"

namespace pdv::test {
namespace {

// Every stored row of every table, by its first columns; PIN hashes are
// salted, so only their operators.
std::string rows_of(Connection& conn) {
  std::vector<std::string> tables = {"meta"};
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    tables.emplace_back(spec.table);
    for (const LineTableSpec& line : spec.line_tables) tables.emplace_back(line.table);
  }
  std::string out;
  for (const std::string& table : tables) {
    Result<Statement> stmt = conn.prepare("SELECT * FROM " + table + " ORDER BY 1, 2");
    while (stmt.value().step().value()) {
      out += table;
      for (int c = 0; c < stmt.value().column_count(); ++c) {
        out += " " + (stmt.value().column_is_null(c) ? std::string("<null>") : stmt.value().column_text(c));
      }
      out += "\n";
    }
  }
  return out;
}

std::string key_of(const Json& rec, size_t i) {
  auto id = rec.find("id");
  if (id != rec.end() && id->is_string() && !id->get<std::string>().empty()) return id->get<std::string>();
  return "__row" + std::to_string(i);
}

struct ChangeSet {
  std::string put;
  std::string layout;
};

// The change set that leads from "before" to "after", found the way the
// page finds it: a record is put when its key moved or its text changed,
// a key no longer listed is deleted.
ChangeSet changes_between(const Json& before, const Json& after) {
  Json put = Json::object();
  Json layout = {{"n", Json::object()}, {"at", Json::object()}, {"del", Json::object()},
                 {"metaDel", Json::array()}};
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    const std::string key(spec.doc_key);
    const Json old_list = before.contains(key) ? before[key] : Json::array();
    const Json new_list = after.contains(key) ? after[key] : Json::array();
    const size_t m = old_list.size();
    const size_t n = new_list.size();
    auto pos_of = [&](size_t i, size_t len) { return spec.reversed ? len - 1 - i : i; };
    std::vector<std::string> old_keys(m);
    std::vector<std::string> old_texts(m);
    for (size_t i = 0; i < m; ++i) {
      old_keys[pos_of(i, m)] = key_of(old_list[i], i);
      old_texts[pos_of(i, m)] = canonical_text(old_list[i]);
    }
    Json records = Json::array();
    Json at = Json::array();
    std::set<std::string> now;
    for (size_t i = 0; i < n; ++i) {
      size_t pos = pos_of(i, n);
      std::string k = key_of(new_list[i], i);
      now.insert(k);
      if (pos < m && old_keys[pos] == k && old_texts[pos] == canonical_text(new_list[i])) continue;
      records.push_back(new_list[i]);
      at.push_back(i);
    }
    Json del = Json::array();
    for (const std::string& k : old_keys) {
      if (now.count(k) == 0) del.push_back(k);
    }
    if (records.empty() && del.empty() && n == m) continue;
    layout["n"][key] = n;
    if (!records.empty()) {
      put[key] = records;
      layout["at"][key] = at;
    }
    if (!del.empty()) layout["del"][key] = del;
  }
  for (auto it = after.begin(); it != after.end(); ++it) {
    if (is_collection_key(it.key())) continue;
    if (!before.contains(it.key()) || canonical_text(before[it.key()]) != canonical_text(it.value())) {
      put[it.key()] = it.value();
    }
  }
  for (auto it = before.begin(); it != before.end(); ++it) {
    if (!is_collection_key(it.key()) && !after.contains(it.key())) layout["metaDel"].push_back(it.key());
  }
  return {put.dump(), layout.dump()};
}

const char kBase[] =
    R"({"settings":{"storeName":"Adega","servicePct":10},"counters":{"sale":2,"barcode":0},)"
    R"("products":[{"id":"p1","name":"Cerveja","price":450,"stock":10,"cost":2.5},)"
    R"({"id":"p2","name":"Gelo","price":900,"stock":3}],)"
    R"("clients":[{"id":"c1","name":"Ana","debt":0}],)"
    R"("sales":[{"id":"s1","number":1,"at":1000,"total":900,"sessionId":"cs1",)"
    R"("items":[{"productId":"p1","qty":2,"price":450}],"payments":[{"method":"pix","amount":900}]},)"
    R"({"id":"s2","number":2,"at":2000,"total":900,"sessionId":"cs1",)"
    R"("items":[{"productId":"p2","qty":1,"price":900}],"payments":[{"method":"dinheiro","amount":900}]}],)"
    R"("sessions":[{"id":"cs1","openedAt":900,"opening":10000,"moves":[]}],)"
    R"("stockMoves":[{"id":"m1","productId":"p1","qty":-2,"type":"venda","at":1000,"saleId":"s1"}],)"
    R"("auditLog":[{"id":"a2","action":"Venda #2","at":2000},{"id":"a1","action":"Venda #1","at":1000}],)"
    R"("users":[{"id":"u1","name":"Dona","role":"admin"}],"inventory":null})";

// Each case edits the base document into the page's next one.
struct Edit {
  const char* name;
  void (*apply)(Json& doc);
};

const Edit kEdits[] = {
    {"a sale with its moves and audit entry",
     [](Json& d) {
       d["sales"].push_back({{"id", "s3"}, {"number", 3}, {"at", 3000}, {"total", 450},
                             {"items", {{{"productId", "p1"}, {"qty", 1}, {"price", 450}}}},
                             {"payments", {{{"method", "credito"}, {"amount", 450}, {"feePct", 2.99}}}}});
       d["stockMoves"].push_back({{"id", "m2"}, {"productId", "p1"}, {"qty", -1}, {"type", "venda"}, {"saleId", "s3"}});
       d["products"][0]["stock"] = 9;
       d["auditLog"].insert(d["auditLog"].begin(), Json::object({{"id", "a3"}, {"action", "Venda #3"}, {"at", 3000}}));
       d["counters"]["sale"] = 3;
     }},
    {"a cancellation in place",
     [](Json& d) {
       d["sales"][0]["canceled"] = true;
       d["sales"][0]["canceledAt"] = 5000;
       d["sessions"][0]["moves"].push_back({{"type", "sangria"}, {"amount", 900}, {"at", 5000}});
     }},
    {"a product inserted in the middle and a client removed",
     [](Json& d) {
       d["products"].insert(d["products"].begin() + 1, Json::object({{"id", "p9"}, {"name", "Vodka"}, {"price", 3000}}));
       d["clients"] = Json::array();
     }},
    {"the oldest audit entry dropped as a new one comes",
     [](Json& d) {
       d["auditLog"].insert(d["auditLog"].begin(), Json::object({{"id", "a3"}, {"action", "Entrou"}, {"at", 3000}}));
       d["auditLog"].erase(d["auditLog"].end() - 1);
     }},
    {"a setting changed and a root member gone",
     [](Json& d) {
       d["settings"]["storeName"] = "Adega Nova";
       d.erase("inventory");
     }},
    {"an operator with a PIN and a record without an id",
     [](Json& d) {
       d["users"].push_back({{"id", "u2"}, {"name", "Op"}, {"role", "operador"}, {"pin", "222222"}});
       d["heldSales"].push_back({{"label", "Mesa 4"}, {"at", 100}});
     }},
};

// The base stored on two stores; then one takes the edit whole, the other
// as the page's change set. Both must store the same rows and show the
// check the same changes.
TEST(PageChanges, StoreWhatTheWholeDocumentSaveStores) {
  for (const Edit& edit : kEdits) {
    StoreFixture whole;
    StoreFixture changes;
    ASSERT_OK(whole.save(kBase)) << edit.name;
    ASSERT_OK(changes.save(kBase)) << edit.name;
    ASSERT_OK(note_page_loaded(*changes.conn));
    Json before = parse_json(kBase).value();
    Json after = before;
    edit.apply(after);
    ASSERT_OK(whole.save(after.dump())) << edit.name;
    ChangeSet set = changes_between(before, after);
    changes.calls.clear();
    ASSERT_OK(write_page_changes(*changes.conn, set.put, set.layout, changes.recorder()))
        << edit.name << "\n" << set.put << "\n" << set.layout;
    EXPECT_EQ(log_of(whole.calls), log_of(changes.calls)) << edit.name;
    EXPECT_EQ(rows_of(*whole.conn), rows_of(*changes.conn)) << edit.name;
    EXPECT_EQ(whole.text("SELECT group_concat(id) FROM user_secrets"),
              changes.text("SELECT group_concat(id) FROM user_secrets")) << edit.name;
    EXPECT_EQ(whole.load(), changes.load()) << edit.name;
  }
}

// The change set of a page that loaded the histories from "older" records
// on: found on its part of each list, then told in full-list terms, the
// length with the older records and each index after them.
ChangeSet windowed_changes(const Json& before, const Json& after, const Json& older) {
  ChangeSet set = changes_between(before, after);
  Json layout = parse_json(set.layout).value();
  for (auto it = older.begin(); it != older.end(); ++it) {
    const size_t k = it.value().get<size_t>();
    if (layout["n"].contains(it.key())) {
      layout["n"][it.key()] = layout["n"][it.key()].get<size_t>() + k;
    }
    if (!layout["at"].contains(it.key())) continue;
    for (Json& index : layout["at"][it.key()]) index = index.get<size_t>() + k;
  }
  return {set.put, layout.dump()};
}

// A page that loaded only the recent part of the histories: a new sale at
// the end, a recent sale changed in place and a recent stock move deleted
// store the rows, and meet the checks, of the whole save of the full lists
// with those changes; every older record stays where it was.
TEST(PageChanges, AfterARecentLoadStoreWhatTheWholeDocumentSaveStores) {
  Json full = parse_json(kBase).value();
  for (int i = 3; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    full["sales"].push_back({{"id", "s" + n}, {"number", i}, {"at", 1000 * i}, {"total", 450}});
    full["stockMoves"].push_back({{"id", "m" + n},
                                  {"productId", "p1"},
                                  {"qty", -1},
                                  {"type", "venda"},
                                  {"at", 1000 * i},
                                  {"saleId", "s" + n}});
  }
  full["stockMoves"].insert(full["stockMoves"].begin() + 1,
                            Json{{"id", "m2"}, {"productId", "p2"}, {"qty", -1}, {"at", 2000}});
  StoreFixture whole;
  StoreFixture changes;
  ASSERT_OK(whole.save(full.dump()));
  ASSERT_OK(changes.save(full.dump()));
  ASSERT_OK(note_page_loaded(*changes.conn));
  Json window = parse_json(read_recent_document(*changes.conn, 2500).value()).value();
  const Json older = window[kHistoryOlderKey];
  ASSERT_EQ(Json({{"sales", 2}, {"stockMoves", 2}}), older);
  window.erase(kHistoryOlderKey);
  Json edited = window;
  edited["sales"].push_back({{"id", "s5"}, {"number", 5}, {"at", 5000}, {"total", 900}});
  edited["sales"][0]["canceled"] = true;
  edited["stockMoves"].erase(edited["stockMoves"].begin());
  Json full_after = full;
  full_after["sales"].push_back(edited["sales"].back());
  full_after["sales"][2]["canceled"] = true;
  full_after["stockMoves"].erase(full_after["stockMoves"].begin() + 2);
  ASSERT_OK(whole.save(full_after.dump()));
  // Told in the window's own terms, the set disagrees with the store and
  // writes nothing.
  ChangeSet unshifted = changes_between(window, edited);
  const std::string before = rows_of(*changes.conn);
  Status refused =
      write_page_changes(*changes.conn, unshifted.put, unshifted.layout, changes.recorder());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(0u, refused.error().text().rfind(kOutOfStepText, 0)) << refused.error().text();
  EXPECT_EQ(before, rows_of(*changes.conn));
  ChangeSet set = windowed_changes(window, edited, older);
  changes.calls.clear();
  ASSERT_OK(write_page_changes(*changes.conn, set.put, set.layout, changes.recorder()))
      << set.put << "\n" << set.layout;
  EXPECT_EQ(log_of(whole.calls), log_of(changes.calls));
  EXPECT_EQ(rows_of(*whole.conn), rows_of(*changes.conn));
  EXPECT_EQ(whole.load(), changes.load());
}

TEST(PageChanges, OwnSavesFollowEachOtherAndNothingChangedWritesNothing) {
  StoreFixture f;
  ASSERT_OK(f.save(kBase));
  ASSERT_OK(note_page_loaded(*f.conn));
  Json doc = parse_json(kBase).value();
  for (int i = 0; i < 3; ++i) {
    Json next = doc;
    next["counters"]["sale"] = 10 + i;
    ChangeSet set = changes_between(doc, next);
    ASSERT_OK(write_page_changes(*f.conn, set.put, set.layout, f.recorder())) << i;
    doc = next;
  }
  int64_t revision = stored_revision(*f.conn).value();
  f.calls.clear();
  ASSERT_OK(write_page_changes(*f.conn, "{}", R"({"n":{},"at":{},"del":{},"metaDel":[]})", f.recorder()));
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(revision, stored_revision(*f.conn).value()) << "an empty change is no revision";
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    if (!doc.contains(std::string(spec.doc_key))) doc[std::string(spec.doc_key)] = Json::array();
  }
  EXPECT_EQ(canonical_text(doc), f.load());
}

// Another program stores a sale after this page loaded: the page's save,
// which never saw it, is refused whole and the other sale stays.
TEST(PageChanges, ASaveBuiltOnAStaleDocumentIsRefused) {
  StoreFixture f;
  ASSERT_OK(f.save(kBase));
  ASSERT_OK(note_page_loaded(*f.conn));
  {
    auto other = open_database(f.dir.path() / "pdv-tarvo.db").value();
    Json theirs = parse_json(kBase).value();
    theirs["sales"].push_back({{"id", "s-other"}, {"number", 3}, {"at", 2500}, {"total", 100}});
    ASSERT_OK(write_document(*other, theirs.dump(), allow_all));
  }
  const std::string stored = f.load();
  const std::string rows = rows_of(*f.conn);
  Json before = parse_json(kBase).value();
  Json mine = before;
  mine["sales"].push_back({{"id", "s-mine"}, {"number", 3}, {"at", 2600}, {"total", 200}});
  mine["sales"].erase(mine["sales"].begin());
  ChangeSet set = changes_between(before, mine);
  Status got = write_page_changes(*f.conn, set.put, set.layout, f.recorder());
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().is_denied());
  EXPECT_EQ(kStaleSaveText, got.error().text());
  Status whole = write_page_document(*f.conn, mine.dump(), f.recorder());
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(kStaleSaveText, whole.error().text());
  EXPECT_EQ(stored, f.load());
  EXPECT_EQ(rows, rows_of(*f.conn));
  // Loaded again, the page may save.
  ASSERT_OK(note_page_loaded(*f.conn));
  Json fresh = parse_json(f.load()).value();
  Json next = fresh;
  next["counters"]["sale"] = 4;
  ChangeSet again = changes_between(fresh, next);
  EXPECT_OK(write_page_changes(*f.conn, again.put, again.layout, f.recorder()));
}

TEST(PageChanges, AWipeMakesTheLoadedDocumentStale) {
  StoreFixture f;
  ASSERT_OK(f.save(kBase));
  ASSERT_OK(note_page_loaded(*f.conn));
  ASSERT_OK(wipe_store(*f.conn));
  Status got = write_page_changes(*f.conn, R"({"counters":{"sale":9}})", "{}", f.recorder());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(kStaleSaveText, got.error().text());
  EXPECT_EQ("", f.load());
}

// A change set that disagrees with the store is refused and writes
// nothing: the page then sends the whole document.
TEST(PageChanges, ALayoutOutOfStepWithTheStoreWritesNothing) {
  struct Case {
    const char* put;
    const char* layout;
  } cases[] = {
      {R"({"sales":[{"id":"s3","number":3}]})", R"({"n":{"sales":4},"at":{"sales":[2]}})"},
      {R"({"sales":[{"id":"s3","number":3}]})", R"({"n":{"sales":3}})"},
      {R"({"sales":[{"id":"s3"},{"id":"s3"}]})", R"({"n":{"sales":4},"at":{"sales":[2,3]}})"},
      {R"({"sales":[{"id":"s3"}]})", R"({"n":{"sales":3},"at":{"sales":[7]}})"},
      {"{}", R"({"n":{"sales":1},"del":{"sales":["nope"]}})"},
  };
  for (const Case& c : cases) {
    StoreFixture f;
    ASSERT_OK(f.save(kBase));
    ASSERT_OK(note_page_loaded(*f.conn));
    const std::string rows = rows_of(*f.conn);
    Status got = write_page_changes(*f.conn, c.put, c.layout, f.recorder());
    ASSERT_FALSE(got.ok()) << c.layout;
    EXPECT_EQ(0u, got.error().text().rfind(kOutOfStepText, 0)) << got.error().text();
    EXPECT_EQ(rows, rows_of(*f.conn)) << c.layout;
  }
}

TEST(PageChanges, ARefusedChangeRollsTheWholeSetBack) {
  StoreFixture f;
  ASSERT_OK(f.save(kBase));
  ASSERT_OK(note_page_loaded(*f.conn));
  const std::string rows = rows_of(*f.conn);
  Json before = parse_json(kBase).value();
  Json after = before;
  kEdits[0].apply(after);
  f.refuse = {"auditLog"};
  ChangeSet set = changes_between(before, after);
  Status got = write_page_changes(*f.conn, set.put, set.layout, f.recorder());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ("recusado: auditLog", got.error().text());
  EXPECT_EQ(rows, rows_of(*f.conn));
  f.refuse = {};
  EXPECT_OK(write_page_changes(*f.conn, set.put, set.layout, f.recorder()))
      << "the refusal moved no revision";
}

}  // namespace
}  // namespace pdv::test
