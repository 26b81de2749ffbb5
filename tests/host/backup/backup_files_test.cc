// The names of backup files and the listings of the backup folders.
#include "backup/backup_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;

// The part between "auto-" and ".json" is read as an unsigned 64-bit number. Leading zeros do not
// count towards its size, so thirty-odd characters can still mean 42, and the largest value that
// fits is accepted.
TEST(AutoBackupName, AcceptsTheNumberWithOptionalPlusAndZeros) {
  struct {
    const char* name;
    uint64_t want;
  } cases[] = {
      {"auto-1765800000000.json", 1765800000000},
      {"auto-0123.json", 123},
      {"auto-+123.json", 123},
      {"auto-0.json", 0},
      {"auto-18446744073709551615.json", UINT64_MAX},
      {"auto-000000000000000000000000000042.json", 42},
  };
  for (const auto& c : cases) {
    std::optional<uint64_t> got = auto_backup_ts(c.name);
    // Presence is checked apart from the value, because 0 is a valid number and cannot stand for a
    // refusal.
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(c.want, *got) << c.name;
  }
  EXPECT_EQ("auto-5.json", auto_backup_name(5));
}

// Prefix and suffix are case-sensitive, and only ASCII digits count, so the Arabic digit one is
// refused. 18446744073709551616 is one above the largest value and must be refused, not wrapped
// round to 0.
TEST(AutoBackupName, RefusesEveryOtherName) {
  const char* cases[] = {
      "Auto-1.json",
      "auto-1.JSON",
      "auto-1.json.tmp",
      "auto-.json",
      "auto-x.json",
      "auto-+.json",
      "auto-++1.json",
      "auto--1.json",
      "auto-1 .json",
      "auto-١.json",
      "auto-18446744073709551616.json",
      "auto.json",
      "auto-json",
      "xauto-1.json",
      "auto-1.jsonx",
      "pdv-backup-1.json",
  };
  for (const char* name : cases) EXPECT_FALSE(auto_backup_ts(name).has_value()) << name;
}

// Order follows the number, not the text: "auto-0100.json" is 100 and comes first, although as
// text it would sort below "auto-20.json" and "auto-3.json".
TEST(ListAutoBackups, NewestFirstByNumberOnly) {
  BackupFixture f;
  const std::filesystem::path dir = f.auto_dir();
  for (const char* name : {"auto-20.json", "auto-0100.json", "auto-3.json", "auto-x.json",
                           "Auto-99.json", "auto-50.json.tmp", "notes.txt"}) {
    BackupFixture::put_file(dir / name, "{}");
  }
  std::filesystem::create_directories(dir / "auto-999.json");  // a folder is no backup
  std::vector<AutoBackupFile> got = list_auto_backups(dir);
  std::vector<uint64_t> ts;
  for (const AutoBackupFile& f : got) ts.push_back(f.ts);
  EXPECT_EQ((std::vector<uint64_t>{100, 20, 3}), ts);
  // The path keeps the name found on disk, zeros included. One rebuilt from the number would be
  // auto-100.json, which does not exist.
  EXPECT_EQ(dir / "auto-0100.json", got[0].path);
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(list_auto_backups(dir / "missing").empty());
}

TEST(ListBackupNames, JsonFilesInDescendingByteOrder) {
  BackupFixture f;
  const std::filesystem::path dir = f.backups();
  for (const char* name : {"pdv-backup-100.json", "pdv-backup-99.json", "pre-update-0.2.13-5.json",
                           "pre-sqlite-migration-7.json", "banco-ilegivel-1.db", "x.JSON", ".json",
                           "Zeta.json", "a.json.tmp"}) {
    BackupFixture::put_file(dir / name, "{}");
  }
  BackupFixture::put_file(dir / "\xff\xfe.json", "{}");  // not a UTF-8 name
  std::filesystem::create_directories(dir / "folder.json");
  std::vector<std::string> want = {"pre-update-0.2.13-5.json", "pre-sqlite-migration-7.json",
                                   "pdv-backup-99.json", "pdv-backup-100.json", "Zeta.json"};
  EXPECT_EQ(want, list_backup_names(dir));
  EXPECT_TRUE(list_backup_names(dir / "missing").empty());
}

TEST(BackupNameOk, RefusesPathTricks) {
  for (const char* name : {"pdv-backup-1.json", "auto", "a.b", ".x", "x."}) {
    EXPECT_TRUE(backup_name_ok(name)) << name;
  }
  // Two dots in a row are refused even inside a name, as in "x..y", while single dots pass. The
  // last entry gives its length because a plain literal would end at the zero byte and test just
  // "a".
  for (std::string name : {std::string(""), std::string("a/b"), std::string("a\\b"),
                           std::string(".."), std::string("x..y"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(backup_name_ok(name)) << name;
  }
}

TEST(BackupsDir, CreatedWithParentsOrFailsWithTheFolderText) {
  BackupFixture f;
  // Removes the folder the fixture made, so that backups_dir has to create both data and backups.
  std::filesystem::remove_all(f.data());
  Result<std::filesystem::path> dir = backups_dir(f.app);
  ASSERT_OK(dir);
  EXPECT_TRUE(std::filesystem::is_directory(f.backups()));
  // With data_ empty the platform reports that it has no folder, and its text must follow the
  // fixed beginning of the message.
  f.app.data_ = std::nullopt;
  Result<std::filesystem::path> none = backups_dir(f.app);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ("Não foi possível localizar a pasta de dados: sem pasta pessoal", none.error().text());
}

}  // namespace
}  // namespace pdv
