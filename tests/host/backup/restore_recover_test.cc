// recover_db on a real data folder: the unreadable file kept aside, then
// the store replaced whole, or not at all.
#include "backup/restore_recover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/backup_fixture.h"
#include "backup/restore_safety_copy.h"

namespace pdv {
namespace {

using test::BackupFixture;

// The fixed clock of every recovery made through the fixture, in milliseconds. safety_copy_name
// turns it into banco-ilegivel-1765800000000.db, so a test can look for the copy by its exact
// path, both where it must exist and where it must not.
constexpr uint64_t kT = 1'765'800'000'000;

const char kBackup[] = R"({"products":[{"id":"p9","price":700}],"sales":[],"settings":{},)"
                       R"("users":[{"id":"a1","name":"Dona","pin":"135790","role":"admin"}]})";

// Starts with an open session, so each test can tell whether a recovery ended it: a successful one
// does, a refused or failed one must not.
struct RecoverFixture : BackupFixture {
  RecoverFixture() { sign_in("operador"); }

  // No json means starting over with an empty store; a text means replacing the store with that
  // backup.
  Result<Json> recover(std::optional<std::string> json) {
    return recover_db(app, db, auth,
                      {.json = std::move(json), .now_ms = [] { return Result<uint64_t>(kT); }});
  }
  // Hands back the Result unopened, because a store that can't be read is a normal state in these
  // tests.
  Result<std::string> stored() {
    return db.with([](Connection& c) { return read_document(c); });
  }
  // Only works out the path; the copy may not be there.
  std::filesystem::path safety_copy() const { return backups() / safety_copy_name(kT); }
  bool has_backups() const { return std::filesystem::exists(backups()); }
};

TEST(RecoverDb, RefusesAStoreThatCanBeRead) {
  RecoverFixture f;
  f.store(kBackup);
  Result<Json> done = f.recover(std::nullopt);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(kRecoverOnlyUnreadable, done.error().text());
  EXPECT_FALSE(std::filesystem::exists(f.safety_copy()));
  EXPECT_TRUE(current_session_user(f.auth));
}

TEST(RecoverDb, StartsEmptyWithoutABackupAndKeepsTheOldFile) {
  // A text of nothing but blanks and line breaks is treated like no text at all, not refused as a
  // bad backup.
  for (std::optional<std::string> json :
       {std::optional<std::string>(), std::optional<std::string>("  \n ")}) {
    RecoverFixture f;
    f.break_store();
    Result<Json> done = f.recover(json);
    ASSERT_OK(done);
    EXPECT_EQ(f.safety_copy().string(), done.value()) << "the answer names the copy";
    EXPECT_EQ("", f.stored().value());
    EXPECT_FALSE(current_session_user(f.auth)) << "the session ends";
    EXPECT_EQ(std::vector<std::string>{"banco-ilegivel-1765800000000.db"},
              BackupFixture::names_in(f.backups()));
    // The copy is a database of its own holding the unreadable row.
    std::unique_ptr<Connection> copy = Connection::open(f.safety_copy(), 1000).value();
    // Read through plain SQL, since read_document would fail on this row. The lone brace shows
    // that the old contents were kept as they were, not repaired or emptied.
    Result<Statement> row = copy->prepare("SELECT data FROM products");
    ASSERT_OK(row);
    ASSERT_TRUE(row.value().step().value());
    EXPECT_EQ("{", row.value().column_text(0));
  }
}

TEST(RecoverDb, StoresTheBackupAndAllowsNoSecondRecovery) {
  RecoverFixture f;
  f.break_store();
  ASSERT_OK(f.recover(kBackup));
  Json doc = parse_json(f.stored().value()).value();
  EXPECT_EQ("p9", doc["products"][0]["id"]);
  EXPECT_TRUE(db_user_pin_hash(f.db, "a1").value()) << "the backup's PIN is stored";
  // The first recovery left a store that can be read, and that alone is the reason for the
  // refusal; its text says so and does not speak of the session.
  Result<Json> again = f.recover(std::nullopt);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(kRecoverOnlyUnreadable, again.error().text());
}

TEST(RecoverDb, ABackupThatFailsToStoreLeavesTheStoreAndSessionAsTheyWere) {
  RecoverFixture f;
  f.break_store();
  // The text has no operators either, yet the error is about clients: recovery does not insist on
  // operators as restore_first_run does.
  Result<Json> done = f.recover(R"({"products":[],"sales":[],"clients":{"a":1}})");
  ASSERT_FALSE(done.ok());
  EXPECT_NE(std::string::npos, done.error().text().find("clients")) << done.error().text();
  EXPECT_TRUE(current_session_user(f.auth));
  EXPECT_FALSE(f.stored().ok()) << "the old rows are still there, still unreadable";
  EXPECT_FALSE(std::filesystem::exists(f.safety_copy())) << "nothing is set aside for a recovery that did not happen";
}

TEST(RecoverDb, WithoutADatabaseFileThereIsNothingToCopy) {
  RecoverFixture f;
  f.break_store();
  std::filesystem::path other = f.dir.path() / "other";
  std::filesystem::create_directories(other);
  // Only the folder changes. The Db keeps its open connection to the old file, so the store can
  // still be emptied, while the new folder has no database file to copy. The answer is then null
  // instead of a path.
  f.app.data_ = other;
  Result<Json> done = f.recover(std::nullopt);
  ASSERT_OK(done);
  EXPECT_TRUE(done.value().is_null());
  EXPECT_EQ("", f.stored().value());
  EXPECT_FALSE(std::filesystem::exists(other / "backups" / safety_copy_name(kT)));
}

TEST(RecoverDb, FailsBeforeAnyChangeWhenTheCopyCannotBeKept) {
  // Each case spoils the place where the copy should go, after the store has been broken and
  // before the recovery is asked for.
  struct Case {
    const char* what;
    void (*spoil)(RecoverFixture&);
    const char* text_starts;
  };
  const Case cases[] = {
      {"no data folder", [](RecoverFixture& f) { f.app.data_.reset(); },
       "Não foi possível localizar a pasta de dados: sem pasta pessoal"},
      {"a file named backups", [](RecoverFixture& f) { BackupFixture::put_file(f.backups(), "x"); },
       ""},
  };
  for (const Case& c : cases) {
    RecoverFixture f;
    f.break_store();
    c.spoil(f);
    Result<Json> done = f.recover(kBackup);
    ASSERT_FALSE(done.ok()) << c.what;
    // An empty text_starts matches any message, so the second case only asks that the recovery
    // fails.
    EXPECT_TRUE(done.error().text().starts_with(c.text_starts)) << done.error().text();
    // Still unreadable means still the old rows: a backup stored before the copy was secured would
    // read fine here.
    EXPECT_FALSE(f.stored().ok()) << c.what << ": the store is untouched";
    EXPECT_TRUE(current_session_user(f.auth)) << c.what;
  }
}

TEST(RecoverDb, NeedsTheDatabaseAndCopiesNothingWithoutIt) {
  RecoverFixture f;
  // The app has a usable data folder, so only the missing connection can stop this call, and it
  // does so before a backups folder is made.
  Db empty;
  Result<Json> done = recover_db(f.app, empty, f.auth, {});
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(kDbUnavailable, done.error().text());
  EXPECT_FALSE(f.has_backups());
}

// Only damage may be replaced: a sound store that another program holds
// locked is out of reach, and neither offered nor taken for recovery.
TEST(RecoverDb, StoreStateTellsDamageFromDataOutOfReach) {
  RecoverFixture readable;
  readable.store(kBackup);
  EXPECT_EQ(Json("readable"), store_state(readable.db).value());

  RecoverFixture broken;
  broken.break_store();
  EXPECT_EQ(Json("damaged"), store_state(broken.db).value()) << "a record that is not JSON";

  // Neither this Db nor the next has a connection. The mark alone makes the difference: with it
  // the store counts as damaged and may be replaced, without it as unreachable.
  Db marked;
  marked.mark_damaged("danificado");
  EXPECT_EQ(Json("damaged"), store_state(marked).value());
  Db empty;
  EXPECT_EQ(Json("unreachable"), store_state(empty).value()) << "a set-up that failed";

  RecoverFixture locked;
  locked.store(kBackup);
  std::filesystem::path file = locked.data() / "pdv-tarvo.db";
  // Lets go of the fixture's own connection first, so that the other one can take the file for
  // itself.
  ASSERT_OK(locked.db.with_slot([](std::unique_ptr<Connection>& slot, std::optional<std::string>&) {
    slot.reset();
    return Status::Ok();
  }));
  std::unique_ptr<Connection> other = Connection::open(file, 1000).value();
  // WHERE 0 matches no row, so this writing transaction holds the lock without changing any data.
  ASSERT_OK(
      other->exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM meta WHERE 0"));
  // Opening works even while the file is locked; it is the reading that fails, and that must not
  // be taken for damage.
  locked.db.put(Connection::open(file, 100).value());
  EXPECT_EQ(Json("unreachable"), store_state(locked.db).value());
  Result<Json> done = locked.recover(std::nullopt);
  ASSERT_FALSE(done.ok());
  EXPECT_FALSE(std::filesystem::exists(locked.safety_copy())) << "the sound store stays in place";
  ASSERT_OK(other->exec("COMMIT"));
  // In exclusive locking mode SQLite keeps the file lock after the commit, so the connection has
  // to be closed before the fixture can read again.
  other.reset();
  Result<std::string> kept = locked.stored();
  ASSERT_OK(kept);
  // The product stored before the lock is still there, so the failed recovery replaced nothing.
  EXPECT_NE(std::string::npos, kept.value().find(R"("p9")"));
}

}  // namespace
}  // namespace pdv
