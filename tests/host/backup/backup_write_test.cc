// write_auto_backup and export_backup on a real data folder.
#include "backup/backup_write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/backup_files.h"
#include "backup/backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;

constexpr uint64_t kT = 1'765'800'000'000;  // 2025-12-15 12:00 UTC

const char kDoc[] = R"({"users":[{"id":"u1","name":"Ana","role":"admin","pin":"1234"}],)"
                    R"("sales":[],"products":[{"price":500,"id":"p1"}]})";

struct AutoFixture : BackupFixture {
  uint64_t now = kT;
  bool clock_fails = false;
  std::vector<std::filesystem::path> copied;

  AutoFixture() { sign_in("operador"); }

  Result<Json> write(const std::string& json) {
    AutoBackupRequest req{
        .json = json,
        .now_ms = [this]() -> Result<uint64_t> {
          if (clock_fails) return Error::Internal(kClockBefore1970);
          return now;
        },
        .copy_external = [this](const std::filesystem::path& p) { copied.push_back(p); }};
    return write_auto_backup(app, db, auth, ext, req);
  }

  std::string text_of(const Result<Json>& path) {
    return read_whole_file(path.value().get<std::string>()).value();
  }
};

TEST(WriteAutoBackup, WritesTheExportFormWithTheStoredPinHash) {
  AutoFixture f;
  f.store_pin("u1", "$argon2id$hash-1");
  Result<Json> path = f.write(kDoc);
  ASSERT_OK(path);
  EXPECT_EQ((f.auto_dir() / "auto-1765800000000.json").string(), path.value());
  EXPECT_EQ(R"({"products":[{"id":"p1","price":500}],"sales":[],"users":[{"id":"u1",)"
            R"("name":"Ana","pinHash":"$argon2id$hash-1","role":"admin"}]})",
            f.text_of(path));
  EXPECT_EQ(std::vector<std::filesystem::path>{f.auto_dir() / "auto-1765800000000.json"}, f.copied);
}

TEST(WriteAutoBackup, AnUnchangedDocumentWritesNothingButIsStillCopied) {
  AutoFixture f;
  Result<Json> first = f.write(kDoc);
  ASSERT_OK(first);
  f.now += 60'000;
  Result<Json> second = f.write(kDoc);
  ASSERT_OK(second);
  EXPECT_EQ(first.value(), second.value());
  EXPECT_EQ(std::vector<std::string>{"auto-1765800000000.json"},
            BackupFixture::names_in(f.auto_dir()));
  ASSERT_EQ(2u, f.copied.size()) << "the external copy is asked for both times";
  EXPECT_EQ(f.copied[0], f.copied[1]);
}

TEST(WriteAutoBackup, APinChangeAloneIsANewBackup) {
  AutoFixture f;
  f.store_pin("u1", "$argon2id$hash-1");
  ASSERT_OK(f.write(kDoc));
  f.store_pin("u1", "$argon2id$hash-2");
  f.now += 60'000;
  Result<Json> second = f.write(kDoc);
  ASSERT_OK(second);
  EXPECT_EQ((f.auto_dir() / "auto-1765800060000.json").string(), second.value());
  EXPECT_NE(std::string::npos, f.text_of(second).find("hash-2"));
}

TEST(WriteAutoBackup, ANewestFileThatCannotBeReadCountsAsDifferent) {
  AutoFixture f;
  Result<Json> first = f.write(kDoc);
  ASSERT_OK(first);
  BackupFixture::put_file(first.value().get<std::string>(), "\xff");
  f.now += 1;
  Result<Json> second = f.write(kDoc);
  ASSERT_OK(second);
  EXPECT_NE(first.value(), second.value());
}

TEST(WriteAutoBackup, PrunesAfterANewFile) {
  AutoFixture f;
  for (uint64_t i = 0; i < 10; ++i) {
    BackupFixture::put_file(f.auto_dir() / auto_backup_name(kT - 100 + i), "{}");
  }
  BackupFixture::put_file(f.auto_dir() / "leia.txt", "fica");
  ASSERT_OK(f.write(kDoc));
  std::vector<std::string> names = BackupFixture::names_in(f.auto_dir());
  EXPECT_EQ(11u, names.size()) << "ten of the eleven on one day, and the text file";
  EXPECT_FALSE(std::filesystem::exists(f.auto_dir() / auto_backup_name(kT - 100)));
}

TEST(WriteAutoBackup, AClockSetBackStillMakesTheNewestFile) {
  // After a clock fix (or a dead clock battery) the time can stand before
  // the newest backup; a file named by it would be the first one pruned.
  AutoFixture f;
  for (uint64_t i = 0; i < 10; ++i) {
    BackupFixture::put_file(f.auto_dir() / auto_backup_name(kT + i), "{}");
  }
  f.now = kT - 400ull * 86'400'000;
  Result<Json> path = f.write(kDoc);
  ASSERT_OK(path);
  EXPECT_EQ((f.auto_dir() / auto_backup_name(kT + 10)).string(), path.value());
  EXPECT_TRUE(std::filesystem::exists(path.value().get<std::string>()));
  Result<Json> again = f.write(kDoc);
  ASSERT_OK(again);
  EXPECT_EQ(path.value(), again.value()) << "compared with the file just written";
}

// Automatic backup files anywhere under "backups".
size_t backup_files_in(const std::filesystem::path& backups) {
  size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(backups, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && auto_backup_ts(it->path().filename().string())) ++n;
  }
  return n;
}

TEST(WriteAutoBackup, FailuresWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(AutoFixture&)> arrange;
    std::string want;  // the whole text, or a prefix ending in ": "
    std::string json = kDoc;
  };
  const Case cases[] = {
      {"no session", [](AutoFixture& f) { set_session(f.auth, std::nullopt); },
       "Sessão expirada. Entre novamente."},
      {"no database", [](AutoFixture& f) { f.db.put(nullptr); }, "Banco de dados indisponível."},
      {"not JSON", [](AutoFixture&) {}, "JSON inválido: ", R"({"products":[)"},
      {"no data folder", [](AutoFixture& f) { f.app.data_ = std::nullopt; },
       "Não foi possível localizar a pasta de dados: sem pasta pessoal"},
      {"a file stands where the folder goes",
       [](AutoFixture& f) { BackupFixture::put_file(f.auto_dir(), "x"); },
       "não é uma pasta (erro do sistema 20)"},
      {"clock before 1970", [](AutoFixture& f) { f.clock_fails = true; }, kClockBefore1970},
  };
  for (const Case& c : cases) {
    AutoFixture f;
    c.arrange(f);
    Result<Json> got = f.write(c.json);
    ASSERT_FALSE(got.ok()) << c.what;
    if (c.want.ends_with(": ")) {
      EXPECT_TRUE(got.error().text().starts_with(c.want)) << c.what << ": " << got.error().text();
    } else {
      EXPECT_EQ(c.want, got.error().text()) << c.what;
    }
    EXPECT_EQ(0u, backup_files_in(f.backups())) << c.what;
    EXPECT_TRUE(f.copied.empty()) << c.what;
  }
}

TEST(WriteAutoBackup, AFailedWriteNeitherPrunesNorCopies) {
  AutoFixture f;
  for (uint64_t i = 1; i <= 11; ++i) {
    BackupFixture::put_file(f.auto_dir() / auto_backup_name(kT - 100 + i), "{}");
  }
  // The rename over the new name fails: a folder with a file holds it.
  BackupFixture::put_file(f.auto_dir() / auto_backup_name(kT) / "x", "");
  Result<Json> got = f.write(kDoc);
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().text().ends_with(")")) << got.error().text();
  EXPECT_EQ(11u, list_auto_backups(f.auto_dir()).size()) << "nothing pruned";
  EXPECT_FALSE(std::filesystem::exists(f.auto_dir() / (auto_backup_name(kT) + ".tmp")));
  EXPECT_TRUE(f.copied.empty());
}

TEST(ExportBackup, AdminOrManagerWritesANamedManualBackup) {
  struct {
    std::optional<std::string> role;
    std::string want_error;  // "" = written
  } cases[] = {
      {std::nullopt, "Sessão expirada. Entre novamente."},
      {"operador", "Sem permissão para esta operação."},
      {"Admin", "Sem permissão para esta operação."},
      {"gerente", ""},
      {"admin", ""},
  };
  for (const auto& c : cases) {
    BackupFixture f;
    f.store_pin("u1", "$argon2id$h");
    if (c.role) f.sign_in(*c.role);
    Result<Json> got = export_backup(
        f.app, f.db, f.auth, {.json = kDoc, .now_ms = []() -> Result<uint64_t> { return kT; }});
    std::string tag = c.role.value_or("none");
    if (!c.want_error.empty()) {
      ASSERT_FALSE(got.ok()) << tag;
      EXPECT_EQ(c.want_error, got.error().text()) << tag;
      EXPECT_FALSE(std::filesystem::exists(f.backups())) << tag;
      continue;
    }
    ASSERT_OK(got) << tag;
    EXPECT_EQ((f.backups() / "pdv-backup-1765800000000.json").string(), got.value()) << tag;
    std::string text = read_whole_file(got.value().get<std::string>()).value();
    EXPECT_NE(std::string::npos, text.find(R"("pinHash":"$argon2id$h")")) << tag;
    EXPECT_EQ(std::string::npos, text.find(R"("pin":)")) << tag;
  }
}

}  // namespace
}  // namespace pdv
