// reset_db: only an administrator erases, and everything goes at once.
#include "backup/restore_reset.h"

#include <gtest/gtest.h>

#include <string>

#include "backup/backup_fixture.h"
#include "store/user_secrets.h"

namespace pdv {
namespace {

using test::BackupFixture;

// Every part a reset must clear has one entry here: product, sale, setting and operator. The
// operator u1 is also the one whose PIN the fixture stores.
const char kDoc[] = R"({"products":[{"id":"p1","price":500}],"sales":[{"id":"s1"}],)"
                    R"("settings":{"storeName":"Adega"},)"
                    R"("users":[{"id":"u1","name":"Ana","role":"admin"}]})";

struct ResetFixture : BackupFixture {
  ResetFixture() {
    store(kDoc);
    store_pin("u1", "$argon2id$pin");
    EXPECT_TRUE(db_store_recovery_key_hash(db, "$argon2id$key").ok());
  }
  std::string stored() {
    return db.with([](Connection& c) { return read_document(c); }).value();
  }
};

TEST(ResetDb, OnlyAnAdministratorErases) {
  struct Case {
    const char* role;  // nullptr: nobody signed in
    const char* text;
  };
  const Case cases[] = {
      {nullptr, "Sessão expirada. Entre novamente."},
      {"gerente", "Sem permissão para esta operação."},
      {"operador", "Sem permissão para esta operação."},
  };
  for (const Case& c : cases) {
    ResetFixture f;
    if (c.role) f.sign_in(c.role);
    // Read before the call, so the later comparison shows that a refusal leaves the stored
    // document as it was.
    std::string before = f.stored();
    Result<Json> done = reset_db(f.db, f.auth);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(c.text, done.error().text());
    EXPECT_EQ(before, f.stored());
  }
}

TEST(ResetDb, LeavesNoRecordOperatorPinOrRecoveryKey) {
  ResetFixture f;
  f.sign_in("admin");
  // Without this check, the empty text expected after the reset would also pass on a store that
  // never held a document.
  ASSERT_FALSE(f.stored().empty());
  Result<Json> done = reset_db(f.db, f.auth);
  ASSERT_OK(done);
  EXPECT_TRUE(done.value().is_null());
  EXPECT_EQ("", f.stored()) << "the next load finds no document";
  // ResetFixture set both this hash and the recovery key, so nullopt means that the reset removed
  // them.
  EXPECT_EQ(std::nullopt, db_user_pin_hash(f.db, "u1").value());
  EXPECT_EQ(std::nullopt, db_recovery_key_hash(f.db).value());
  // Counts the rows directly, because an empty document text alone would not show that the users
  // table is empty.
  EXPECT_EQ(
      0,
      f.db.with([](Connection& c) { return c.query_int64("SELECT COUNT(*) FROM users"); }).value());
  // The reset clears the database but must leave the session held in AuthState.
  EXPECT_TRUE(current_session_user(f.auth)) << "the page signs out itself";
}

}  // namespace
}  // namespace pdv
