// Which temporary names are this program's own, and their removal at start.
#include "backup/backup_leftovers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backup/backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;

// A name is the program's own when a known prefix is followed by its number and the name ends in
// ".tmp"; "auto-1.tmp" passes even without ".json".
TEST(OwnBackupLeftover, NamesTheWritersOwnTemporaryFilesOnly) {
  const char* own[] = {"auto-1765800000000.json.tmp", "pdv-backup-1765800000000.json.tmp",
                       "pre-update-0.2.13-1765800000000.json.tmp",
                       "pre-sqlite-migration-1765800000000.json.tmp",
                       "banco-ilegivel-1765800000000.db.tmp", "auto-1.tmp",
                       "emergencia-1765800000000.json.tmp"};
  for (const char* name : own) EXPECT_TRUE(own_backup_leftover(name)) << name;
  // Each of these misses one part: "auto-save.tmp" and "auto-.tmp" have no number,
  // "pre-update-x.json.tmp" no timestamp, "Auto-1" and ".TMP" the wrong case, and "x-auto-1" does
  // not begin with the prefix. A finished backup without ".tmp" must not match either, or the
  // cleaning would delete it.
  const char* others[] = {"auto-1765800000000.json", "planilha.tmp", "~$planilha.xlsx.tmp",
                          "auto-save.tmp", "auto-.json.tmp", "Auto-1.json.tmp", "auto-.tmp",
                          "pdv-backup-.tmp", "pre-update-x.json.tmp", ".tmp", "auto-1.json.TMP",
                          "x-auto-1.json.tmp"};
  for (const char* name : others) EXPECT_FALSE(own_backup_leftover(name)) << name;
}

TEST(CleanBackupLeftovers, RemovesOwnLeftoversAndKeepsEveryOtherFile) {
  BackupFixture f;
  const std::filesystem::path backups = f.backups();
  const std::filesystem::path autos = f.auto_dir();
  BackupFixture::put_file(autos / "auto-1765800000000.json.tmp", "torn");
  BackupFixture::put_file(backups / "pdv-backup-1765800000000.json.tmp", "torn");
  BackupFixture::put_file(backups / "pre-update-0.2.13-1765800000000.json.tmp", "torn");
  // Foreign temporary files and finished backups side by side: both must outlive the cleaning.
  const std::vector<std::string> others_in_backups = {"foto.jpg.tmp", "notas.tmp",
                                                      "pdv-backup-1765800000000.json"};
  const std::vector<std::string> others_in_auto = {"auto-1765800000000.json", "sync.tmp"};
  for (const std::string& name : others_in_backups) BackupFixture::put_file(backups / name, "x");
  for (const std::string& name : others_in_auto) BackupFixture::put_file(autos / name, "x");
  // A folder whose name ends like a temporary file must stay.
  std::filesystem::create_directories(backups / "pasta.tmp");

  // One call on the backups folder also has to clean the auto folder below it.
  clean_backup_leftovers(backups);
  std::vector<std::string> want = others_in_backups;
  // names_in lists folders as well, so the two folders are expected beside the files. The list for
  // auto needs no sorting because it is already written in order.
  want.push_back("auto");
  want.push_back("pasta.tmp");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, BackupFixture::names_in(backups));
  EXPECT_EQ(others_in_auto, BackupFixture::names_in(autos));
  clean_backup_leftovers(backups / "missing");  // never fails
}

}  // namespace
}  // namespace pdv
