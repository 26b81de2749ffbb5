// The unreadable database file set aside with its log, and how many of
// those copies stay.
#include "backup/restore_safety_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;

// The time given to set_aside_database. Its digits go unchanged into the copy's name, as in
// banco-ilegivel-1765800000000.db.
constexpr uint64_t kT = 1'765'800'000'000;

// Reads through SQLite and not from the raw bytes, so changes that exist only in a log beside the
// file count too. If the query cannot be prepared, the list is empty.
std::vector<std::string> product_ids(const std::filesystem::path& file) {
  std::unique_ptr<Connection> conn = Connection::open(file, 1000).value();
  Result<Statement> stmt = conn->prepare("SELECT id FROM products ORDER BY id");
  std::vector<std::string> ids;
  while (stmt.ok() && stmt.value().step().value()) ids.push_back(stmt.value().column_text(0));
  return ids;
}

// A database file and its log as a killed program leaves them: the newest
// change only in the log.
std::filesystem::path crashed_store(BackupFixture& f) {
  // With 0, SQLite does not checkpoint by itself on this connection, so the document stored next
  // stays in the log.
  EXPECT_OK(f.db.with([](Connection& c) { return c.exec("PRAGMA wal_autocheckpoint=0"); }));
  f.store(R"({"products":[{"id":"p1"},{"id":"p2"}],"settings":{}})");
  std::filesystem::path dir = f.dir.path() / "crashed";
  std::filesystem::create_directories(dir);
  // Copied while f.db is still open: closing the last connection would normally checkpoint the log
  // into the main file and delete it.
  std::filesystem::copy_file(f.data() / "pdv-tarvo.db", dir / "pdv-tarvo.db");
  std::filesystem::copy_file(f.data() / "pdv-tarvo.db-wal", dir / "pdv-tarvo.db-wal");
  return dir / "pdv-tarvo.db";
}

TEST(SetAsideDatabase, MovesTheFileWithItsLogSoTheCopyHoldsEveryChange) {
  BackupFixture f;
  std::filesystem::path file = crashed_store(f);
  // An empty log would make the test pointless, since p1 and p2 could then come from the main file
  // alone.
  ASSERT_GT(std::filesystem::file_size(file.string() + "-wal"), 0u);
  std::filesystem::create_directories(f.backups());
  Result<std::optional<std::filesystem::path>> aside = set_aside_database(file, f.backups(), kT);
  ASSERT_OK(aside);
  EXPECT_EQ(f.backups() / "banco-ilegivel-1765800000000.db", aside.value());
  // SQLite looks for the log under the database's own name plus "-wal", so both must be renamed
  // alike. The names are checked before product_ids opens the copy, because opening and closing it
  // can change the files beside it.
  EXPECT_EQ((std::vector<std::string>{"banco-ilegivel-1765800000000.db",
                                      "banco-ilegivel-1765800000000.db-wal"}),
            BackupFixture::names_in(f.backups()));
  EXPECT_TRUE(BackupFixture::names_in(file.parent_path()).empty()) << "nothing left in place";
  EXPECT_EQ((std::vector<std::string>{"p1", "p2"}), product_ids(*aside.value()));
}

TEST(SetAsideDatabase, ASecondRunFinishesAnInterruptedMoveAndNoFileIsNone) {
  BackupFixture f;
  std::filesystem::create_directories(f.backups());
  // Stands for a run that moved the database and then stopped: the copy for kT exists and the
  // source is gone.
  BackupFixture::put_file(f.backups() / "banco-ilegivel-1765800000000.db", "moved before");
  Result<std::optional<std::filesystem::path>> again =
      set_aside_database(f.dir.path() / "gone.db", f.backups(), kT);
  ASSERT_OK(again);
  EXPECT_EQ(f.backups() / "banco-ilegivel-1765800000000.db", again.value());
  // One millisecond later there is neither a source nor a copy of that name, which is a success
  // without a path.
  Result<std::optional<std::filesystem::path>> none =
      set_aside_database(f.dir.path() / "gone.db", f.backups(), kT + 1);
  ASSERT_OK(none);
  EXPECT_FALSE(none.value());
}

TEST(PruneSafetyCopies, KeepsTheNewestFewWithTheirLogs) {
  BackupFixture f;
  // The times differ in length so that text order and number order disagree. By text the highest
  // three would be 5, 40 and 300; by number the newest are 10000, 2000 and 300, which must stay.
  for (uint64_t ts : {5, 40, 300, 2000, 10000}) {
    BackupFixture::put_file(f.backups() / safety_copy_name(ts), "db");
    BackupFixture::put_file(f.backups() / (safety_copy_name(ts) + "-wal"), "log");
  }
  // The part after the prefix is no number, so the file neither uses up one of the three places
  // nor gets removed.
  BackupFixture::put_file(f.backups() / "banco-ilegivel-x.db", "not ours by name");
  prune_safety_copies(f.backups());
  EXPECT_EQ((std::vector<std::string>{"banco-ilegivel-10000.db", "banco-ilegivel-10000.db-wal",
                                      "banco-ilegivel-2000.db", "banco-ilegivel-2000.db-wal",
                                      "banco-ilegivel-300.db", "banco-ilegivel-300.db-wal",
                                      "banco-ilegivel-x.db"}),
            BackupFixture::names_in(f.backups()));
}

}  // namespace
}  // namespace pdv
