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
#include "change_sets.h"
#include "store_fixture.h"
#include "testutil.h"

namespace pdv::test {
namespace {

// The base most tests start from: sales s1 and s2 at 1000 and 2000, s1 tied to stock move m1, and
// an audit log listed newest first. "inventory" is present with a null value, so removing it is a
// change of presence and not of value. "heldSales" is left out, so an edit can bring in a list the
// store has never held.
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
  // Changes the document in place, so a caller that still needs the old version passes a copy.
  void (*apply)(Json& doc);
};

// The rollback test takes the first entry by index and refuses its audit log change, so the entry
// at index 0 must go on touching "auditLog" along with other lists.
const Edit kEdits[] = {
    {"a sale with its moves and audit entry",
     [](Json& d) {
       d["sales"].push_back({{"id", "s3"}, {"number", 3}, {"at", 3000}, {"total", 450},
                             {"items", {{{"productId", "p1"}, {"qty", 1}, {"price", 450}}}},
                             {"payments", {{{"method", "credito"}, {"amount", 450}, {"feePct", 2.99}}}}});
       d["stockMoves"].push_back({{"id", "m2"}, {"productId", "p1"}, {"qty", -1}, {"type", "venda"}, {"saleId", "s3"}});
       d["products"][0]["stock"] = 9;
       // New audit entries go to the front. Json::object makes the braces one record; a bare brace
       // list would pick the overload of insert that adds each pair as an element of its own.
       d["auditLog"].insert(d["auditLog"].begin(), Json::object({{"id", "a3"}, {"action", "Venda #3"}, {"at", 3000}}));
       d["counters"]["sale"] = 3;
     }},
    {"a cancellation in place",
     [](Json& d) {
       d["sales"][0]["canceled"] = true;
       d["sales"][0]["canceledAt"] = 5000;
       // The cancellation also reaches a record of another list: session cs1 gets a move, so its
       // text changes while its key and place stay the same.
       d["sessions"][0]["moves"].push_back({{"type", "sangria"}, {"amount", 900}, {"at", 5000}});
     }},
    {"a product inserted in the middle and a client removed",
     [](Json& d) {
       // p2 goes from index 1 to 2. In a list counted from its start, a record whose place moved
       // is put again even with the same text, so the set carries p9 and p2 but not p1.
       d["products"].insert(d["products"].begin() + 1, Json::object({{"id", "p9"}, {"name", "Vodka"}, {"price", 3000}}));
       // The list stays in the document with no records: the layout then gives "clients" the
       // length 0 and deletes c1, and nothing is put for it.
       d["clients"] = Json::array();
     }},
    {"the oldest audit entry dropped as a new one comes",
     [](Json& d) {
       // The length stays 2 while both places get another record: [a2, a1] becomes [a3, a2]. Both
       // records are put, a1 is deleted, and the equal length alone would show no change.
       d["auditLog"].insert(d["auditLog"].begin(), Json::object({{"id", "a3"}, {"action", "Entrou"}, {"at", 3000}}));
       d["auditLog"].erase(d["auditLog"].end() - 1);
     }},
    {"a setting changed and a root member gone",
     [](Json& d) {
       d["settings"]["storeName"] = "Adega Nova";
       // A root member that is no collection has no length or places in the layout; its removal
       // travels as a name in "metaDel".
       d.erase("inventory");
     }},
    {"an operator with a PIN and a record without an id",
     [](Json& d) {
       d["users"].push_back({{"id", "u2"}, {"name", "Op"}, {"role", "operador"}, {"pin", "222222"}});
       // The base has no "heldSales", so this creates the list. Without an id the record is known
       // by its index, here "__row0".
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
    // Marks the stored document as the one the page holds. The page's save is checked against this
    // mark, so it has to come after the base is stored.
    ASSERT_OK(note_page_loaded(*changes.conn));
    Json before = parse_json(kBase).value();
    Json after = before;
    edit.apply(after);
    ASSERT_OK(whole.save(after.dump())) << edit.name;
    ChangeSet set = changes_between(before, after);
    // Drops the calls made while the base was stored, so the log compared below holds this change
    // alone.
    changes.calls.clear();
    ASSERT_OK(write_page_changes(*changes.conn, set.put, set.layout, changes.recorder()))
        << edit.name << "\n" << set.put << "\n" << set.layout;
    EXPECT_EQ(log_of(whole.calls), log_of(changes.calls)) << edit.name;
    EXPECT_EQ(rows_of(*whole.conn), rows_of(*changes.conn)) << edit.name;
    // Only the ids are compared, since the PIN hashes are salted and differ between two stores
    // that took the same PIN.
    EXPECT_EQ(whole.text("SELECT group_concat(id) FROM user_secrets"),
              changes.text("SELECT group_concat(id) FROM user_secrets")) << edit.name;
    EXPECT_EQ(whole.load(), changes.load()) << edit.name;
  }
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
  // Goes in at index 1 to keep the moves in time order: m1, m2, m3, m4 at 1000 to 4000. The cut at
  // 2500 then leaves two older records in each history.
  full["stockMoves"].insert(full["stockMoves"].begin() + 1,
                            Json{{"id", "m2"}, {"productId", "p2"}, {"qty", -1}, {"at", 2000}});
  StoreFixture whole;
  StoreFixture changes;
  ASSERT_OK(whole.save(full.dump()));
  ASSERT_OK(changes.save(full.dump()));
  ASSERT_OK(note_page_loaded(*changes.conn));
  Json answer = parse_json(read_recent_document(*changes.conn, 2500).value()).value();
  const Json older = answer[kHistoryOlderKey];
  ASSERT_EQ(Json({{"sales", 2}, {"stockMoves", 2}}), older);
  Json window = answer[kHistoryDocumentKey];
  Json edited = window;
  edited["sales"].push_back({{"id", "s5"}, {"number", 5}, {"at", 5000}, {"total", 900}});
  // Index 0 of the window is s3, which is index 2 of the full list because two older sales come
  // before it.
  edited["sales"][0]["canceled"] = true;
  edited["stockMoves"].erase(edited["stockMoves"].begin());
  Json full_after = full;
  full_after["sales"].push_back(edited["sales"].back());
  full_after["sales"][2]["canceled"] = true;
  // The same shift for the moves: the window's first record is m3, at index 2 of the full list.
  full_after["stockMoves"].erase(full_after["stockMoves"].begin() + 2);
  ASSERT_OK(whole.save(full_after.dump()));
  // Told in the window's own terms, the set disagrees with the store and
  // writes nothing.
  ChangeSet unshifted = changes_between(window, edited);
  const std::string before = rows_of(*changes.conn);
  Status refused =
      write_page_changes(*changes.conn, unshifted.put, unshifted.layout, changes.recorder());
  ASSERT_FALSE(refused.ok());
  // rfind with position 0 gives 0 only when the text starts with the constant, so details may
  // follow it.
  EXPECT_EQ(0u, refused.error().text().rfind(kOutOfStepText, 0)) << refused.error().text();
  EXPECT_EQ(before, rows_of(*changes.conn));
  // With the two older records added, the sales have length 5 and places 2 and 4. The moves have
  // length 3, m4 put at place 2 and m3 deleted; keys in "del" need no shift.
  ChangeSet set = windowed_changes(window, edited, older);
  changes.calls.clear();
  ASSERT_OK(write_page_changes(*changes.conn, set.put, set.layout, changes.recorder()))
      << set.put << "\n" << set.layout;
  EXPECT_EQ(log_of(whole.calls), log_of(changes.calls));
  EXPECT_EQ(rows_of(*whole.conn), rows_of(*changes.conn));
  EXPECT_EQ(whole.load(), changes.load());
}

// The page is noted as loaded once, before three saves in a row. Each save must move the page's
// mark along with the stored revision, or the second would be refused as stale.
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
  // A set that names no list and no root member succeeds without asking the check about anything.
  ASSERT_OK(write_page_changes(*f.conn, "{}", R"({"n":{},"at":{},"del":{},"metaDel":[]})", f.recorder()));
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(revision, stored_revision(*f.conn).value()) << "an empty change is no revision";
  // The load gives back each collection, also those never saved, as an empty list. The expected
  // document needs the same lists before the texts can be compared.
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
    // A second connection to the same database file plays the other program. Its save goes through
    // write_document, which leaves this page's mark where it was.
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
  // The page's set both puts a sale and deletes s1, so a save applied in part would show in the
  // rows either way.
  mine["sales"].erase(mine["sales"].begin());
  ChangeSet set = changes_between(before, mine);
  Status got = write_page_changes(*f.conn, set.put, set.layout, f.recorder());
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().is_denied());
  EXPECT_EQ(kStaleSaveText, got.error().text());
  // The whole-document save of the page is held to the same mark. Its document lacks "s-other", so
  // falling back to it after the refusal must not remove that sale.
  Status whole = write_page_document(*f.conn, mine.dump(), f.recorder());
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(kStaleSaveText, whole.error().text());
  EXPECT_EQ(stored, f.load());
  EXPECT_EQ(rows, rows_of(*f.conn));
  // Loaded again, the page may save.
  ASSERT_OK(note_page_loaded(*f.conn));
  // The next set is built on the document as now stored, which includes the other program's sale.
  // Noting the load alone would not bring that sale into the page's document.
  Json fresh = parse_json(f.load()).value();
  Json next = fresh;
  next["counters"]["sale"] = 4;
  ChangeSet again = changes_between(fresh, next);
  EXPECT_OK(write_page_changes(*f.conn, again.put, again.layout, f.recorder()));
}

// A wipe counts as a change the page did not load. The counters sent afterwards must not start a
// new document, so the load still gives an empty text.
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
  // Against the two stored sales, in order: a length of 4 where there would be three records; a
  // record put without a place; one id put twice; a place past the end of the list; and the
  // deletion of an unknown key, with a length that would fit if the key existed.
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

// The edit touches sales, moves, products, counters and the audit log, and the check refuses only
// the last of these. The changes it would have let through must be undone with it.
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
  // The same set is sent again without a new load. That works only if the refused attempt left the
  // stored revision and the page's mark in step.
  EXPECT_OK(write_page_changes(*f.conn, set.put, set.layout, f.recorder()))
      << "the refusal moved no revision";
}

// A list holding one id twice across the cut: the whole save stores the
// older record as "dupe" and the recent one as "dupe#dup10". The page,
// holding only the recent one, cancels it and names it "dupe" at its
// place: that place's row is rewritten, never the older record's.
TEST(PageChanges, ARecordIsFoundByItsPlaceNotByTheFirstRowOfItsId) {
  for (const char* key : {"sales", "stockMoves"}) {
    Json full = parse_json(kBase).value();
    full[key] = Json::array();
    for (int i = 0; i < 12; ++i) {
      // Records 3 and 10 share an id. With "at" running from 0 to 11000, the cut at 8000 leaves
      // eight records out, so one falls on each side of it.
      full[key].push_back({{"id", i == 3 || i == 10 ? "dupe" : "r" + std::to_string(i)},
                           {"number", i + 1}, {"at", 1000 * i}, {"total", 100}});
    }
    StoreFixture whole;
    StoreFixture changes;
    ASSERT_OK(whole.save(full.dump()));
    ASSERT_OK(changes.save(full.dump()));
    ASSERT_OK(note_page_loaded(*changes.conn));
    Json answer = parse_json(read_recent_document(*changes.conn, 8000).value()).value();
    Json window = answer[kHistoryDocumentKey];
    ASSERT_EQ(8u, answer[kHistoryOlderKey][key].get<size_t>());
    Json edited = window;
    // Window index 2 is index 10 of the full list, eight older records plus two.
    edited[key][2]["canceled"] = true;
    edited[key][2]["canceledAt"] = 20000;
    Json full_after = full;
    full_after[key][10] = edited[key][2];
    ASSERT_OK(whole.save(full_after.dump()));
    // The set names one record, "dupe", at place 10 of 12. The id would lead to the row of record
    // 3; only the place leads to "dupe#dup10".
    ChangeSet set = windowed_changes(window, edited, answer[kHistoryOlderKey]);
    ASSERT_OK(write_page_changes(*changes.conn, set.put, set.layout, changes.recorder())) << key;
    EXPECT_EQ(rows_of(*whole.conn), rows_of(*changes.conn)) << key;
    const std::string table = std::string(key) == "sales" ? "sales" : "stock_moves";
    EXPECT_EQ(canonical_text(full[key][3]), changes.text("SELECT data FROM " + table + " WHERE id = 'dupe'"))
        << "the older record stays as it was";
    // Only the row's id column carries the suffix. The stored record keeps the id "dupe" that the
    // page sent.
    EXPECT_EQ(canonical_text(full_after[key][10]),
              changes.text("SELECT data FROM " + table + " WHERE id = 'dupe#dup10'"));
  }
}

// What no shop sends is refused before its records are read, with a text
// that says why, and nothing is written.
TEST(PageChanges, RefusesWhatNoShopSendsAndWritesNothing) {
  // One byte over the bound in a single string, so the record or root member around it is over the
  // bound as well.
  const std::string big(kMaxChangeRecordBytes + 1, 'x');
  std::string one_place = R"({"sales":[)";
  // Every record is given place 2, one entry for each of the million, so the two lists match in
  // number and the places repeat. The texts are joined by hand, without building a million Json
  // values.
  std::string places = R"({"n":{"sales":1000003},"at":{"sales":[)";
  for (int i = 0; i < 1000000; ++i) {
    one_place += i == 0 ? "{}" : ",{}";
    places += i == 0 ? "2" : ",2";
  }
  one_place += "]}";
  places += "]}}";
  struct Case {
    const char* name;
    std::string put;
    std::string layout;
    const char* text;
  } cases[] = {
      {"a record of more than the bound", R"({"sales":[{"id":"s3","note":")" + big + R"("}]})",
       R"({"n":{"sales":3},"at":{"sales":[2]}})", kChangeTooLargeText},
      {"a root member of more than the bound", R"({"settings":{"logo":")" + big + R"("}})", "{}",
       kChangeTooLargeText},
      {"a list longer than the bound", "{}", R"({"n":{"sales":25000000}})", kChangeTooLargeText},
      {"a million records at one place", one_place, places, kOutOfStepText},
  };
  for (const Case& c : cases) {
    StoreFixture f;
    ASSERT_OK(f.save(kBase));
    ASSERT_OK(note_page_loaded(*f.conn));
    const std::string rows = rows_of(*f.conn);
    f.calls.clear();
    Status got = write_page_changes(*f.conn, c.put, c.layout, f.recorder());
    ASSERT_FALSE(got.ok()) << c.name;
    // The message is cut to 200 characters because the inputs run to megabytes and an error text
    // could quote them.
    EXPECT_EQ(0u, got.error().text().rfind(c.text, 0)) << c.name << ": " << got.error().text().substr(0, 200);
    // The refusal comes before the check is asked about any change.
    EXPECT_TRUE(f.calls.empty()) << c.name;
    EXPECT_EQ(rows, rows_of(*f.conn)) << c.name;
  }
}

}  // namespace
}  // namespace pdv::test
