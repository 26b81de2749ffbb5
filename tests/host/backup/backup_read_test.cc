// list_backups, read_backup and the guard they share.
#include "backup/backup_read.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backup/backup_access.h"
#include "backup/backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;

TEST(RequireBackupAccess, AdminOrAStoreThatCannotBeRead) {
  enum Store { kReadable, kUnreadable, kNoConnection };
  struct {
    std::optional<std::string> role;
    Store store;
    std::string want;  // "" = passes
  } cases[] = {
      {"admin", kReadable, ""},
      {std::nullopt, kReadable, "Sessão expirada. Entre novamente."},
      {"gerente", kReadable, "Sem permissão para esta operação."},
      {"operador", kReadable, "Sem permissão para esta operação."},
      {std::nullopt, kUnreadable, ""},
      {"operador", kUnreadable, ""},
      {std::nullopt, kNoConnection, ""},
  };
  for (const auto& c : cases) {
    BackupFixture f;
    if (c.role) f.sign_in(*c.role);
    if (c.store == kUnreadable) f.break_store();
    if (c.store == kNoConnection) f.db.put(nullptr);
    std::string tag = c.role.value_or("none") + "/" + std::to_string(c.store);
    Status got = require_backup_access(f.auth, f.db);
    if (c.want.empty()) {
      EXPECT_OK(got) << tag;
    } else {
      ASSERT_FALSE(got.ok()) << tag;
      EXPECT_EQ(c.want, got.error().text()) << tag;
    }
  }
}

TEST(ListBackups, ManualFilesFirstThenAutomaticOnesNewestFirst) {
  BackupFixture f;
  f.sign_in("admin");
  for (const char* name : {"pdv-backup-1765800000000.json", "pre-update-0.2.13-1765700000000.json",
                           "pre-sqlite-migration-1765600000000.json", "banco-ilegivel-1.db"}) {
    BackupFixture::put_file(f.backups() / name, "{}");
  }
  for (const char* name : {"auto-1765800000000.json", "auto-1765900000000.json", "Auto-1.json",
                           "auto-.json", "auto-x.json", "auto-1.JSON", "auto-1.json.tmp"}) {
    BackupFixture::put_file(f.auto_dir() / name, "{}");
  }
  Result<Json> got = list_backups(f.app, f.db, f.auth);
  ASSERT_OK(got);
  Json want = {"pre-update-0.2.13-1765700000000.json",
               "pre-sqlite-migration-1765600000000.json",
               "pdv-backup-1765800000000.json",
               "auto/auto-x.json",
               "auto/auto-1765900000000.json",
               "auto/auto-1765800000000.json",
               "auto/auto-.json",
               "auto/Auto-1.json"};
  EXPECT_EQ(want, got.value());
}

TEST(ListBackups, CreatesTheMissingFolderAndGivesAnEmptyList) {
  BackupFixture f;
  f.sign_in("admin");
  Result<Json> got = list_backups(f.app, f.db, f.auth);
  ASSERT_OK(got);
  EXPECT_EQ(Json::array(), got.value());
  EXPECT_TRUE(std::filesystem::is_directory(f.backups()));
  f.sign_in("gerente");
  Result<Json> refused = list_backups(f.app, f.db, f.auth);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ("Sem permissão para esta operação.", refused.error().text());
}

TEST(ReadBackup, RefusesPathTricks) {
  BackupFixture f;
  f.sign_in("admin");
  BackupFixture::put_file(f.data() / "x", "fora");
  for (const char* name : {"", "auto/", "auto/..\\x", "../x", "a/b", "a\\b", "auto/../x",
                           "auto/a/b", "..", "auto/.."}) {
    Result<Json> got = read_backup(f.app, f.db, f.auth, name);
    ASSERT_FALSE(got.ok()) << name;
    EXPECT_EQ("nome de arquivo inválido.", got.error().text()) << name;
  }
}

TEST(ReadBackup, ReadsAnyFileOfTheTwoFoldersUnparsed) {
  BackupFixture f;
  f.sign_in("admin");
  BackupFixture::put_file(f.auto_dir() / "auto-1.json", R"({ "products" : [] })");
  BackupFixture::put_file(f.backups() / "pdv-backup-2.json", "não é JSON");
  BackupFixture::put_file(f.backups() / "banco-ilegivel-3.db", "SQLite");
  BackupFixture::put_file(f.backups() / "latin1.json", "caf\xe9");
  struct {
    const char* name;
    std::string want;
    bool ok;
  } cases[] = {
      {"auto/auto-1.json", R"({ "products" : [] })", true},
      {"pdv-backup-2.json", "não é JSON", true},
      {"banco-ilegivel-3.db", "SQLite", true},
      {"auto", "é uma pasta, não um arquivo (erro do sistema 21)", false},
      {"auto-1.json", "arquivo ou pasta não encontrado (erro do sistema 2)", false},
      {"latin1.json", kNotUtf8Text, false},
  };
  for (const auto& c : cases) {
    Result<Json> got = read_backup(f.app, f.db, f.auth, c.name);
    if (c.ok) {
      ASSERT_OK(got) << c.name;
      EXPECT_EQ(Json(c.want), got.value()) << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(c.want, got.error().text()) << c.name;
    }
  }
}

TEST(ReadBackup, OpenToAnyoneWhileTheStoreCannotBeRead) {
  BackupFixture f;
  BackupFixture::put_file(f.auto_dir() / "auto-1.json", "{}");
  Result<Json> refused = read_backup(f.app, f.db, f.auth, "auto/auto-1.json");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ("Sessão expirada. Entre novamente.", refused.error().text());
  f.break_store();
  Result<Json> got = read_backup(f.app, f.db, f.auth, "auto/auto-1.json");
  ASSERT_OK(got);
  EXPECT_EQ(Json("{}"), got.value());
}

}  // namespace
}  // namespace pdv
