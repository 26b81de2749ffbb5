// restore_first_run on a real store: who may restore, which texts are
// backups, and that a failed restore leaves the store as it was.
#include "backup/restore_first_run.h"

#include <gtest/gtest.h>

#include <string>

#include "backup/backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;

// Differs from what the tests store beforehand (p2 at 900 against p1 at 500), so a look at the
// products tells which side won. The PIN is in plain digits here, and the one operator is what
// makes the text usable for a first run.
const char kBackup[] = R"({"products":[{"id":"p2","price":900}],"sales":[{"id":"s1","total":900}],)"
                       R"("settings":{"storeName":"Adega Sol"},)"
                       R"("users":[{"id":"a1","name":"Dona","pin":"135790","role":"admin"}]})";

struct FirstRunFixture : BackupFixture {
  // Fails hard on a store that can't be read, so call it only where a readable one is expected. An
  // empty string means that no document is stored.
  std::string stored() {
    return db.with([](Connection& c) { return read_document(c); }).value();
  }
};

TEST(RestoreFirstRun, FillsAnEmptyStoreWithTheBackupAndItsPinHashes) {
  FirstRunFixture f;
  Result<Json> done = restore_first_run(f.db, kBackup);
  ASSERT_OK(done);
  EXPECT_TRUE(done.value().is_null());
  Json doc = parse_json(f.stored()).value();
  EXPECT_EQ("p2", doc["products"][0]["id"]);
  EXPECT_EQ("Adega Sol", doc["settings"]["storeName"]);
  // Two layers: the Result tells whether the lookup worked, the optional whether this user has a
  // hash at all.
  std::optional<std::string> hash = db_user_pin_hash(f.db, "a1").value();
  ASSERT_TRUE(hash);
  // The backup had the plain digits 135790; what is stored is an Argon2id hash of them.
  EXPECT_TRUE(hash->starts_with("$argon2id$")) << "the operators sign in with the PINs they had";
  EXPECT_FALSE(current_session_user(f.auth)) << "no session is opened";
}

TEST(RestoreFirstRun, ProductsWithoutOperatorsAreReplacedByTheBackup) {
  FirstRunFixture f;
  // There is no users list, so the store still counts as unused although it has a product.
  f.store(R"({"products":[{"id":"p1","price":500}],"sales":[],"settings":{}})");
  ASSERT_OK(restore_first_run(f.db, kBackup));
  Json doc = parse_json(f.stored()).value();
  // The count is what rules out a merge: keeping p1 beside p2 would give 2.
  ASSERT_EQ(1u, doc["products"].size());
  EXPECT_EQ("p2", doc["products"][0]["id"]) << "rows missing from the backup are deleted";
}

TEST(RestoreFirstRun, AnUnreadableStoreWithoutOperatorsIsReplacedToo) {
  FirstRunFixture f;
  // Whether there are operators is decided without the document, so unreadable rows don't block
  // the restore.
  f.break_store();
  ASSERT_OK(restore_first_run(f.db, kBackup));
  EXPECT_EQ("p2", parse_json(f.stored()).value()["products"][0]["id"]);
}

TEST(RestoreFirstRun, RefusesAStoreThatHasOperators) {
  FirstRunFixture f;
  // One operator is enough to close this way in, even one without a PIN.
  f.store(R"({"products":[],"sales":[],"users":[{"id":"u1","name":"Ana","role":"admin"}]})");
  std::string before = f.stored();
  Result<Json> done = restore_first_run(f.db, kBackup);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(kStoreAlreadyInUse, done.error().text());
  EXPECT_EQ(before, f.stored());
}

TEST(RestoreFirstRun, RefusesTextsThatAreNotUsableBackups) {
  struct Case {
    const char* json;
    const char* text;
  };
  // The shape is checked first: text that is not JSON, not an object, or without both lists is no
  // backup, even if it names an operator. Only then are the users looked at, and a missing,
  // wrongly typed or empty list gets the other answer.
  const Case cases[] = {
      {"", kNotABackup},
      {"{\"products\":[", kNotABackup},
      {"[]", kNotABackup},
      {R"({"sales":[],"users":[{"id":"a1"}]})", kNotABackup},
      {R"({"products":{},"sales":[],"users":[{"id":"a1"}]})", kNotABackup},
      {R"({"products":[],"sales":null,"users":[{"id":"a1"}]})", kNotABackup},
      {R"({"products":[],"sales":[]})", kBackupWithoutOperators},
      {R"({"products":[],"sales":[],"users":{}})", kBackupWithoutOperators},
      {R"({"products":[],"sales":[],"users":[]})", kBackupWithoutOperators},
  };
  for (const Case& c : cases) {
    // A new store for each text, so that the empty document checked below can't be the work of an
    // earlier case.
    FirstRunFixture f;
    Result<Json> done = restore_first_run(f.db, c.json);
    ASSERT_FALSE(done.ok()) << c.json;
    EXPECT_EQ(c.text, done.error().text()) << c.json;
    EXPECT_EQ("", f.stored()) << "nothing written for " << c.json;
  }
}

TEST(RestoreFirstRun, ABackupThatFailsToStoreChangesNothing) {
  FirstRunFixture f;
  f.store(R"({"products":[{"id":"p1","price":500}],"sales":[],"settings":{}})");
  std::string before = f.stored();
  // This text passes the checks on products, sales and users and fails only while being stored,
  // because clients is a number. Had the write been kept in part, p2 would show in the document.
  Result<Json> done = restore_first_run(
      f.db, R"({"products":[{"id":"p2"}],"sales":[],"clients":5,"users":[{"id":"a1"}]})");
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(before, f.stored());
  EXPECT_EQ(std::nullopt, db_user_pin_hash(f.db, "a1").value());
}

TEST(RestoreFirstRun, NeedsTheDatabase) {
  // A Db that was never given a connection.
  Db empty;
  Result<Json> done = restore_first_run(empty, kBackup);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(kDbUnavailable, done.error().text());
}

}  // namespace
}  // namespace pdv
