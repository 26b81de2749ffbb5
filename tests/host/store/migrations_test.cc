/*
 * Tests how prepare_database brings an older database to user_version 2. From version 0 it moves
 * the document held in kv "main" into the tables, reads it back to verify it, and keeps both a
 * copy in the backups folder and the row legacy_main. From version 1 it only moves PINs out of the
 * user records. LegacyDb builds the old layout in a temporary folder, and the tests then compare
 * tables, kv rows and copies, also after failed or repeated starts.
 */
#include "store/migrations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/document.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "testutil.h"
#include "util/files.h"
#include "util/pin_hash.h"

namespace pdv {
namespace {

// Members are destroyed in reverse order, so conn closes the database before dir goes; keep dir
// declared first.
struct LegacyDb {
  test::TempDir dir;
  std::unique_ptr<Connection> conn;
  std::filesystem::path backups() const { return dir.path() / "backups"; }

  // A database of the oldest layout: the document whole in kv "main".
  explicit LegacyDb(const std::string& main) {
    conn = open_database(dir.path() / "pdv-tarvo.db").value();
    EXPECT_OK(conn->exec(kFirstBatch));
    // The document is bound as a parameter, so its quotes need no escaping in the SQL.
    Result<Statement> put = conn->prepare("INSERT INTO kv (key, value) VALUES ('main', ?1)");
    EXPECT_OK(put.value().bind_text(1, main));
    EXPECT_OK(put.value().run());
  }
  std::string text(const std::string& sql) {
    Result<Statement> stmt = conn->prepare(sql);
    if (!stmt.ok() || !stmt.value().step().value()) return "<none>";
    return stmt.value().column_text(0);
  }
  int64_t count(const std::string& sql) { return conn->query_int64(sql).value(); }
  std::vector<std::filesystem::path> copies() const {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error code passed, a backups folder that does not exist gives an empty list instead
    // of an exception. The order of the entries is unspecified.
    for (const auto& e : std::filesystem::directory_iterator(backups(), ec)) out.push_back(e.path());
    return out;
  }
};

}  // namespace

TEST(MigrateLegacyKv, MovesVerifiesAndKeepsTheDocumentWithoutPlainPins) {
  // A null collection such as sales counts as an empty list and must not make the verification
  // fail.
  LegacyDb db(R"({"settings":{"storeName":"Bar"},"products":[{"id":"p","price":5}],"sales":null,)"
              R"("users":[{"id":"u1","name":"Ana","role":"admin","pin":"135790"}]})");
  ASSERT_OK(prepare_database(*db.conn, db.backups()));
  EXPECT_EQ(2, db.count("PRAGMA user_version"));
  EXPECT_TRUE(verify_pin_hash(db.text("SELECT pin_hash FROM user_secrets WHERE id = 'u1'"), "135790"));
  EXPECT_EQ(R"({"id":"u1","name":"Ana","role":"admin"})", db.text("SELECT data FROM users"));
  // After success the old document stays under another key, with the PIN taken out, so a later
  // start finds no main row to move.
  EXPECT_EQ(0, db.count("SELECT COUNT(*) FROM kv WHERE key = 'main'"));
  EXPECT_EQ(std::string::npos, db.text("SELECT value FROM kv WHERE key = 'legacy_main'").find("135790"));
  std::vector<std::filesystem::path> copies = db.copies();
  ASSERT_EQ(1u, copies.size());
  EXPECT_EQ(0u, copies[0].filename().string().rfind("pre-sqlite-migration-", 0));
  std::string copy = read_whole_file(copies[0]).value();
  EXPECT_NE(std::string::npos, copy.find("\"Bar\""));
  EXPECT_EQ(std::string::npos, copy.find("135790")) << "the copy keeps no plain PIN";
  ASSERT_OK(prepare_database(*db.conn, db.backups()));
  EXPECT_EQ(1u, db.copies().size()) << "a second start does nothing";
}

TEST(MigrateLegacyKv, AFailedVerificationKeepsVersionZeroTheDataAndOneCopy) {
  const std::string legacy = R"({"products":[{"id":"p"}],"users":[{"id":"u","pin":"123456"}]})";
  LegacyDb db(legacy);
  // The tables are created ahead of the migration so that the trigger can be attached;
  // user_version is still 0, so the move runs all the same.
  ASSERT_OK(db.conn->exec(schema_script()));
  // A store that does not give back what it was given.
  ASSERT_OK(
      db.conn->exec("CREATE TRIGGER garble AFTER INSERT ON products BEGIN "
                    "UPDATE products SET data = '{\"id\":\"x\"}' WHERE id = NEW.id; END"));
  // Each failed start has to undo its table rows and its version, or the next one would begin from
  // a half-moved store.
  for (int start = 1; start <= 3; ++start) {
    Status s = prepare_database(*db.conn, db.backups());
    ASSERT_FALSE(s.ok());
    EXPECT_EQ("a verificação da migração falhou; os dados originais foram mantidos",
              s.error().text());
    EXPECT_EQ(0, db.count("PRAGMA user_version"));
    EXPECT_EQ(legacy, db.text("SELECT value FROM kv WHERE key = 'main'"));
    EXPECT_EQ(0, db.count("SELECT COUNT(*) FROM products"));
    EXPECT_EQ(0, db.count("SELECT COUNT(*) FROM user_secrets"));
    ASSERT_EQ(1u, db.copies().size()) << "start " << start << ": every try uses the one copy";
    // As long as the move fails, the copy equals the old text byte for byte, PIN included; it is
    // stripped only once the move succeeds, as the test above shows.
    EXPECT_EQ(legacy, read_whole_file(db.copies()[0]).value());
  }
}

// The oldest versions left a null in a list, or wrote an empty collection
// as {}: the records move, what is no record stays in the copy and is named.
TEST(MigrateLegacyKv, ElementsThatAreNoRecordsStayOutAndAreNamed) {
  // Five items stay out: the null in products, the 7 and the null in sales, the text in receipts
  // and the x in suppliers. An object in place of a list gives its values as records, so f1 moves
  // without its outer key, and the empty object in clients counts as nothing lost.
  const std::string legacy =
      R"({"settings":{"storeName":"Bar"},"sales":[{"id":"s1","total":500},7,null,{"id":"s2"}],)"
      R"("clients":{},"suppliers":{"f1":{"id":"f1","name":"Distribuidora"},"x":"lixo"},)"
      R"("receipts":"nada","products":[null]})";
  LegacyDb db(legacy);
  std::vector<std::string> notes;
  ASSERT_OK(prepare_database(*db.conn, db.backups(),
                             [&](const std::string& note) { notes.push_back(note); }));
  EXPECT_EQ(2, db.count("PRAGMA user_version"));
  EXPECT_EQ(2, db.count("SELECT COUNT(*) FROM sales"));
  EXPECT_EQ(R"({"id":"s1","total":500})", db.text("SELECT data FROM sales WHERE id = 's1'"));
  EXPECT_EQ(0, db.count("SELECT COUNT(*) FROM clients"));
  EXPECT_EQ(R"({"id":"f1","name":"Distribuidora"})", db.text("SELECT data FROM suppliers"));
  EXPECT_EQ(0,
            db.count("SELECT COUNT(*) FROM receipts") + db.count("SELECT COUNT(*) FROM products"));
  EXPECT_EQ(R"({"storeName":"Bar"})", db.text("SELECT value FROM meta WHERE key = 'settings'"));
  // This document has no PINs to remove, so the kept row equals the old text exactly.
  EXPECT_EQ(legacy, db.text("SELECT value FROM kv WHERE key = 'legacy_main'"));
  std::vector<std::filesystem::path> copies = db.copies();
  ASSERT_EQ(1u, copies.size());
  EXPECT_EQ(legacy, read_whole_file(copies[0]).value()) << "the copy holds everything";
  ASSERT_EQ(1u, notes.size());
  EXPECT_EQ(
      "Dados da versão antiga: 5 itens que não são registros ficaram fora das tabelas "
      "('products'[0], 'sales'[1], 'sales'[2], 'receipts', 'suppliers'.x); estão guardados em " +
          copies[0].filename().string() + ", na pasta de backups.",
      notes[0]);
}

// Older versions wrote a new copy at every start that failed: one of them
// is kept, the byte-identical rest goes.
TEST(MigrateLegacyKv, CopiesLeftByEarlierStartsBecomeOne) {
  const std::string legacy = R"({"settings":{},"products":[{"id":"p"}]})";
  LegacyDb db(legacy);
  std::filesystem::create_directories(db.backups());
  // Three copies with the same bytes: the one with the lowest number in its name is to stay.
  for (const char* ms : {"1700000000001", "1700000000002", "1700000000003"}) {
    ASSERT_OK(write_whole_file(db.backups() / ("pre-sqlite-migration-" + std::string(ms) + ".json"),
                               legacy));
  }
  // Its content differs from the document being moved, so it must survive although its name has
  // the same form.
  std::filesystem::path other = db.backups() / "pre-sqlite-migration-1600000000000.json";
  ASSERT_OK(write_whole_file(other, R"({"products":[]})"));
  ASSERT_OK(prepare_database(*db.conn, db.backups()));
  std::vector<std::filesystem::path> copies = db.copies();
  // The numbers in the names have the same length, so sorting by name puts 1600000000000 before
  // 1700000000001.
  std::sort(copies.begin(), copies.end());
  ASSERT_EQ(2u, copies.size());
  EXPECT_EQ(other, copies[0]) << "a copy of other data stays";
  EXPECT_EQ("pre-sqlite-migration-1700000000001.json", copies[1].filename().string());
  EXPECT_EQ(1, db.count("SELECT COUNT(*) FROM products"));
}

TEST(MigrateLegacyKv, BlankOrMissingLegacyRowsNeedNothing) {
  // Only white space is no document: the version still rises to 2, but no copy is written and the
  // row keeps its key.
  LegacyDb blank("  \n");
  ASSERT_OK(prepare_database(*blank.conn, blank.backups()));
  EXPECT_EQ(2, blank.count("PRAGMA user_version"));
  EXPECT_EQ("  \n", blank.text("SELECT value FROM kv WHERE key = 'main'"));
  EXPECT_TRUE(blank.copies().empty());
}

TEST(MigratePinsToUserSecrets, MovesPlainPinsAndDropsHashes) {
  // The empty main row leaves the first step nothing to do, and version 1 below starts the
  // migration at the PIN step.
  LegacyDb db("");
  ASSERT_OK(db.conn->exec(schema_script()));
  // Each user is a case of its own: a has a PIN to hash, b a hash that is dropped without being
  // stored, c a text that is no JSON and must stay as it is, and d an empty PIN that is removed
  // but gives no secret.
  ASSERT_OK(db.conn->exec(
      "PRAGMA user_version = 1;"
      "INSERT INTO users (id, pos, data) VALUES ('a', 0, '{\"id\":\"a\",\"pin\":\"246810\"}'),"
      "('b', 1, '{\"id\":\"b\",\"pinHash\":\"$argon2id$x\"}'), ('c', 2, 'not json'),"
      "('d', 3, '{\"id\":\"d\",\"pin\":\"\"}')"));
  ASSERT_OK(prepare_database(*db.conn, db.backups()));
  EXPECT_EQ(2, db.count("PRAGMA user_version"));
  EXPECT_TRUE(verify_pin_hash(db.text("SELECT pin_hash FROM user_secrets WHERE id = 'a'"), "246810"));
  EXPECT_EQ(1, db.count("SELECT COUNT(*) FROM user_secrets"));
  EXPECT_EQ(R"({"id":"b"})", db.text("SELECT data FROM users WHERE id = 'b'"));
  EXPECT_EQ("not json", db.text("SELECT data FROM users WHERE id = 'c'"));
  EXPECT_EQ(R"({"id":"d"})", db.text("SELECT data FROM users WHERE id = 'd'"));
}

TEST(DocumentsEqual, ComparesByKindWithEmptyListsAndWithoutPins) {
  // A missing collection, an empty list and null are equal, and PINs do not count. 1 and 1.0
  // differ because their kinds differ. Text that is empty or whose root is no object equals
  // nothing, so "[1]" does not even match itself.
  struct {
    const char* a;
    const char* b;
    bool want;
  } cases[] = {
      {R"({"settings":{}})", R"({"settings":{},"sales":[],"users":null})", true},
      {R"({"users":[{"id":"u","pin":"1"}]})", R"({"users":[{"id":"u"}]})", true},
      {R"({"counters":{"sale":1}})", R"({"counters":{"sale":1.0}})", false},
      {R"({"a":1})", "", false},
      {"[1]", "[1]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, documents_equal(c.a, c.b)) << c.a << " / " << c.b;
}

}  // namespace pdv
