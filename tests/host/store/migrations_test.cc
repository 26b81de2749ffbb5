#include "store/migrations.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/database.h"
#include "store/document.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "testutil.h"
#include "util/files.h"
#include "util/pin_hash.h"

namespace pdv {
namespace {

struct LegacyDb {
  test::TempDir dir;
  std::unique_ptr<Connection> conn;
  std::filesystem::path backups() const { return dir.path() / "backups"; }

  // A database of the oldest layout: the document whole in kv "main".
  explicit LegacyDb(const std::string& main) {
    conn = open_database(dir.path() / "pdv-tarvo.db").value();
    EXPECT_OK(conn->exec(kFirstBatch));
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
    for (const auto& e : std::filesystem::directory_iterator(backups(), ec)) out.push_back(e.path());
    return out;
  }
};

}  // namespace

TEST(MigrateLegacyKv, MovesVerifiesAndKeepsTheDocumentWithoutPlainPins) {
  LegacyDb db(R"({"settings":{"storeName":"Bar"},"products":[{"id":"p","price":5}],"sales":null,)"
              R"("users":[{"id":"u1","name":"Ana","role":"admin","pin":"135790"}]})");
  ASSERT_OK(prepare_database(*db.conn, db.backups()));
  EXPECT_EQ(2, db.count("PRAGMA user_version"));
  EXPECT_TRUE(verify_pin_hash(db.text("SELECT pin_hash FROM user_secrets WHERE id = 'u1'"), "135790"));
  EXPECT_EQ(R"({"id":"u1","name":"Ana","role":"admin"})", db.text("SELECT data FROM users"));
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

TEST(MigrateLegacyKv, AFailedVerificationKeepsVersionZeroAndTheData) {
  const std::string legacy = R"({"products":[{"id":"p"}],"users":[{"id":"u","pin":"123456"}]})";
  LegacyDb db(legacy);
  Status s = prepare_database(*db.conn, db.backups());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ("a verificação da migração falhou; os dados originais foram mantidos", s.error().text());
  EXPECT_EQ(0, db.count("PRAGMA user_version"));
  EXPECT_EQ(legacy, db.text("SELECT value FROM kv WHERE key = 'main'"));
  EXPECT_EQ(0, db.count("SELECT COUNT(*) FROM products"));
  EXPECT_EQ(0, db.count("SELECT COUNT(*) FROM user_secrets"));
  EXPECT_EQ(1u, db.copies().size());
  EXPECT_FALSE(prepare_database(*db.conn, db.backups()).ok());
  EXPECT_EQ(2u, db.copies().size()) << "every try keeps its own copy";
}

TEST(MigrateLegacyKv, BlankOrMissingLegacyRowsNeedNothing) {
  LegacyDb blank("  \n");
  ASSERT_OK(prepare_database(*blank.conn, blank.backups()));
  EXPECT_EQ(2, blank.count("PRAGMA user_version"));
  EXPECT_EQ("  \n", blank.text("SELECT value FROM kv WHERE key = 'main'"));
  EXPECT_TRUE(blank.copies().empty());
}

TEST(MigratePinsToUserSecrets, MovesPlainPinsAndDropsHashes) {
  LegacyDb db("");
  ASSERT_OK(db.conn->exec(schema_script()));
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
