// Real damaged database files, made by the test, each brought back to a
// working store from the newest backup of this computer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>

#include "backup/damaged_store.h"
#include "backup/restore_first_run.h"
#include "backup/restore_recover.h"
#include "backup/shop_fixture.h"
#include "util/files.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using test::expect_whole_shop;
using test::ProgramRun;
using test::kSales;
using test::Shop;

// Milliseconds, handed to recover_db as its clock. The number ends up in the name of the copy,
// banco-ilegivel-1765900000000.db, so the tests can expect an exact path.
constexpr uint64_t kRecoverAt = 1'765'900'000'000;

TEST(RecoverDamagedFile, EachDamageReachesAWorkingStoreFromTheNewestBackup) {
  struct Case {
    const char* what;
    void (*damage)(const fs::path&);
  };
  const Case cases[] = {
      {"a zeroed page in the sales table", test::zero_sales_page},
      {"a truncated file", test::truncate_half},
      {"a garbled header", test::garble_header},
  };
  // Each case gets a new shop, because a recovery replaces the store file and the next damage must
  // start from a sound one.
  for (const Case& c : cases) {
    Shop shop;
    c.damage(shop.db_file());
    // Measured before the program runs, so that it can be compared with the copy after set-up and
    // recovery have both touched the folder.
    uintmax_t damaged_size = fs::file_size(shop.db_file());
    ProgramRun run(shop.app);
    ASSERT_OK(run.setup) << c.what << ": set-up goes on to the load-failure screen";
    // Set-up succeeds and yet leaves no connection: damage is not a set-up error but a state the
    // page must be able to show and recover from.
    EXPECT_FALSE(run.db.has_connection()) << c.what;
    Result<std::string> load = run.db.with([](Connection& conn) { return read_document(conn); });
    ASSERT_FALSE(load.ok()) << c.what;
    EXPECT_TRUE(load.error().text().starts_with("O arquivo do banco de dados está danificado ("))
        << load.error().text();

    // Nobody has signed in during this run. With the store damaged, the backups are listed and
    // read without a session.
    std::string backup = Shop::newest_backup(run);
    Result<Json> done = recover_db(shop.app, run.db, run.auth,
                                   {.json = backup, .now_ms = [] { return Result<uint64_t>(kRecoverAt); }});
    ASSERT_OK(done) << c.what;
    fs::path kept = shop.backups() / "banco-ilegivel-1765900000000.db";
    EXPECT_EQ(kept.string(), done.value()) << c.what << ": the confirmation names the copy";
    EXPECT_EQ(damaged_size, fs::file_size(kept)) << c.what << ": the damaged file itself, kept once";
    // Checks figures as well as the count: sales of 650 times 1 to 400 must add up to 650 * 400 *
    // 401 / 2 = 52,130,000.
    expect_whole_shop(run.db);

    // The next start opens the new file as any other.
    ProgramRun next(shop.app);
    ASSERT_OK(next.setup) << c.what;
    EXPECT_TRUE(next.db.has_connection()) << c.what;
    expect_whole_shop(next.db);
  }
}

TEST(RecoverDamagedFile, StartingEmptyNeedsNoBackup) {
  Shop shop;
  test::zero_sales_page(shop.db_file());
  ProgramRun run(shop.app);
  // The session is opened only so that the last check can see it end.
  set_session(run.auth, SessionUser{"a1", "Dona", "admin"});
  // Without a json the store starts over empty; the backup in the folder is not picked up by
  // itself.
  Result<Json> done = recover_db(shop.app, run.db, run.auth, {.json = std::nullopt});
  ASSERT_OK(done);
  EXPECT_EQ("", run.db.with([](Connection& c) { return read_document(c); }).value());
  EXPECT_FALSE(current_session_user(run.auth)) << "the session ends";
}

TEST(RecoverDamagedFile, AZeroByteFileIsANewStoreThatOffersTheBackups) {
  Shop shop;
  // SQLite takes a file of zero bytes for an empty database, so set-up gets a connection and sees
  // no damage. The way back is therefore restore_first_run, not recover_db.
  test::empty_file(shop.db_file());
  ProgramRun run(shop.app);
  ASSERT_OK(run.setup);
  ASSERT_TRUE(run.db.has_connection()) << "an empty file is an empty store";
  // No operator yet: the first access lists and reads the backups without a session.
  std::string backup = Shop::newest_backup(run);
  ASSERT_OK(restore_first_run(run.db, backup));
  expect_whole_shop(run.db);
}

TEST(RecoverDamagedFile, AReadOnlyBackupsFolderStillRestoresAndKeepsTheCopyBesideTheStore) {
  Shop shop;
  test::zero_sales_page(shop.db_file());
  // Both folders are frozen before the program starts, so set-up meets them read-only too. The
  // backup can still be read from them; what can't be done is adding the copy there.
  test::ReadOnlyDir frozen_auto(shop.backups() / "auto");
  test::ReadOnlyDir frozen(shop.backups());
  ProgramRun run(shop.app);
  ASSERT_OK(run.setup);
  std::string backup = Shop::newest_backup(run);
  Result<Json> done = recover_db(shop.app, run.db, run.auth,
                                 {.json = backup, .now_ms = [] { return Result<uint64_t>(kRecoverAt); }});
  ASSERT_OK(done);
  // Same name as usual, but in the data folder itself, next to the store file.
  EXPECT_EQ((shop.data() / "banco-ilegivel-1765900000000.db").string(), done.value());
  expect_whole_shop(run.db);
}

TEST(RecoverDamagedFile, ABackupThatDoesNotStoreChangesNothing) {
  Shop shop;
  test::garble_header(shop.db_file());
  std::string garbled = read_whole_file(shop.db_file()).value();
  ProgramRun run(shop.app);
  // The products and sales are proper lists, so the text gets as far as being stored and fails on
  // clients, which the error names.
  Result<Json> done = recover_db(shop.app, run.db, run.auth,
                                 {.json = std::string(R"({"products":[],"sales":[],"clients":{"a":1}})")});
  ASSERT_FALSE(done.ok());
  EXPECT_NE(std::string::npos, done.error().text().find("clients")) << done.error().text();
  EXPECT_EQ(garbled, read_whole_file(shop.db_file()).value()) << "the damaged file stays in place, untouched";
  // The folder held just the automatic backups before, so any other name here would be a copy made
  // too early.
  EXPECT_EQ(std::vector<std::string>{"auto"}, test::BackupFixture::names_in(shop.backups()))
      << "no copy is made for a recovery that did not happen";
  for (const std::string& name : test::BackupFixture::names_in(shop.data())) {
    EXPECT_FALSE(name.starts_with("pdv-tarvo-novo")) << name << ": the new file is removed";
  }
  // A second try with a good backup goes through.
  ASSERT_OK(recover_db(shop.app, run.db, run.auth, {.json = Shop::newest_backup(run)}));
  expect_whole_shop(run.db);
}

}  // namespace
}  // namespace pdv

namespace pdv {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error.
std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An index holds nothing that its table lacks, so it can be built again without loss. That is why
// this damage is repaired during set-up, with no backup and no copy set aside.
TEST(RepairIndexDamage, StartUpRebuildsADamagedIndexFromItsTable) {
  // An index of the program's own and one SQLite keeps for the primary key.
  const char* indexes[] = {"idx_sales_at", "sqlite_autoindex_sales_1"};
  for (const char* index : indexes) {
    test::Shop shop;
    test::zero_index_root(shop.db_file(), index);
    ProgramRun run(shop.app);
    ASSERT_OK(run.setup) << index;
    EXPECT_TRUE(run.db.has_connection()) << index << ": no restore needed";
    EXPECT_FALSE(run.db.damage()) << index;
    expect_whole_shop(run.db);
    for (const auto& e : std::filesystem::directory_iterator(shop.backups())) {
      EXPECT_FALSE(e.path().filename().string().starts_with("banco-ilegivel-")) << index;
    }
  }
}

// Lost table rows can't be worked out from anything else in the file, so set-up only records the
// damage and leaves the bytes for the recovery to copy.
TEST(RepairIndexDamage, ADamagedTableIsLeftAsItWasForTheRecovery) {
  test::Shop shop;
  test::zero_sales_page(shop.db_file());
  std::string damaged = file_bytes(shop.db_file());
  {
    // The run lives in its own block so that its Db is gone before the file is read again;
    // anything written on closing would show up too.
    ProgramRun run(shop.app);
    ASSERT_OK(run.setup);
    EXPECT_FALSE(run.db.has_connection());
    EXPECT_TRUE(run.db.damage());
  }
  // Compared inside EXPECT_TRUE so that a failure does not print two whole database files.
  EXPECT_TRUE(damaged == file_bytes(shop.db_file())) << "nothing written into the damaged file";
}

}  // namespace
}  // namespace pdv
