// The safety copy of the database file holds every committed change, also
// those still in the write-ahead log.
#include "backup/restore_safety_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;

constexpr uint64_t kT = 1'765'800'000'000;

std::vector<std::string> product_ids(const std::filesystem::path& file) {
  std::unique_ptr<Connection> conn = Connection::open(file, 1000).value();
  Result<Statement> stmt = conn->prepare("SELECT id FROM products ORDER BY id");
  std::vector<std::string> ids;
  while (stmt.ok() && stmt.value().step().value()) ids.push_back(stmt.value().column_text(0));
  return ids;
}

struct CopyFixture : BackupFixture {
  CopyFixture() { std::filesystem::create_directories(backups()); }
  std::filesystem::path db_file() const { return data() / "pdv-tarvo.db"; }
  Result<std::filesystem::path> copy() { return keep_safety_copy(db, db_file(), backups(), kT); }
};

TEST(SafetyCopy, HoldsTheChangesOfTheLogInOneFile) {
  CopyFixture f;
  f.store(R"({"products":[{"id":"p1"},{"id":"p2"}],"settings":{}})");
  Result<std::filesystem::path> copy = f.copy();
  ASSERT_OK(copy);
  EXPECT_EQ(f.backups() / "banco-ilegivel-1765800000000.db", copy.value());
  EXPECT_EQ(std::vector<std::string>{"banco-ilegivel-1765800000000.db"},
            BackupFixture::names_in(f.backups()));
  EXPECT_EQ((std::vector<std::string>{"p1", "p2"}), product_ids(copy.value()));
}

TEST(SafetyCopy, ALogThatCannotBeFoldedInTravelsWithTheCopy) {
  CopyFixture f;
  // A short wait for the reader below, which the fold then gives up on.
  f.db.put(Connection::open(f.db_file(), 50).value());
  f.store(R"({"products":[{"id":"p1"}],"settings":{}})");
  // Another reader on an older snapshot keeps the newest pages in the log.
  std::unique_ptr<Connection> reader = Connection::open(f.db_file(), 1000).value();
  ASSERT_OK(reader->exec("BEGIN"));
  ASSERT_OK(reader->query_int64("SELECT COUNT(*) FROM products"));
  f.store(R"({"products":[{"id":"p1"},{"id":"p2"}],"settings":{}})");
  Result<std::filesystem::path> copy = f.copy();
  ASSERT_OK(copy);
  ASSERT_OK(reader->exec("COMMIT"));
  EXPECT_TRUE(std::filesystem::exists(copy.value().string() + "-wal"));
  EXPECT_EQ((std::vector<std::string>{"p1", "p2"}), product_ids(copy.value()));
}

TEST(SafetyCopy, TakesTheNextNumberWhenTheNameIsTaken) {
  CopyFixture f;
  BackupFixture::put_file(f.backups() / "banco-ilegivel-1765800000000.db", "older");
  Result<std::filesystem::path> copy = f.copy();
  ASSERT_OK(copy);
  EXPECT_EQ(f.backups() / "banco-ilegivel-1765800000001.db", copy.value());
  EXPECT_EQ("older", read_whole_file(f.backups() / "banco-ilegivel-1765800000000.db").value());
}

TEST(SafetyCopy, AFailedCopyLeavesNoFile) {
  CopyFixture f;
  Result<std::filesystem::path> copy =
      keep_safety_copy(f.db, f.data() / "missing.db", f.backups(), kT);
  ASSERT_FALSE(copy.ok());
  EXPECT_TRUE(BackupFixture::names_in(f.backups()).empty());
}

}  // namespace
}  // namespace pdv
