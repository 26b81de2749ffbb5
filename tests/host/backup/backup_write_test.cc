// write_auto_backup and export_backup on a real data folder.
#include "backup/backup_write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/backup_files.h"
#include "backup/backup_fixture.h"
#include "backup/damaged_store.h"
#include "backup/ext_backup_status.h"
#include "health/health_check.h"

namespace pdv {
namespace {

using test::BackupFixture;

constexpr uint64_t kT = 1'765'800'000'000;  // 2025-12-15 12:00 UTC

const char kDoc[] = R"({"users":[{"id":"u1","name":"Ana","role":"admin"}],)"
                    R"("sales":[],"products":[{"price":500,"id":"p1"}],"settings":{}})";

struct AutoFixture : BackupFixture {
  uint64_t now = kT;
  // The process's own clock; each backup asked for comes a minute later.
  uint64_t monotonic = 0;
  bool clock_fails = false;
  std::vector<std::filesystem::path> copied;

  AutoFixture() { sign_in("operador"); }

  // Stores "json" as a save would, then asks for the automatic backup.
  Result<Json> write(const std::string& json) {
    Status stored = db.with([&](Connection& c) { return write_document(c, json, allow_all); });
    (void)stored;
    return backup();
  }

  Result<Json> backup() {
    monotonic += 60'000;
    AutoBackupRequest req{
        .now_ms = [this]() -> Result<uint64_t> {
          if (clock_fails) return Error::Internal(kClockBefore1970);
          return now;
        },
        .monotonic_ms = [this] { return monotonic; },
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
  EXPECT_EQ(R"({"auditLog":[],"clients":[],"heldSales":[],"payables":[],"products":[{"id":"p1",)"
            R"("price":500}],"receipts":[],"sales":[],"sessions":[],"settings":{},"stockMoves":[],)"
            R"("suppliers":[],"users":[{"id":"u1","name":"Ana","pinHash":"$argon2id$hash-1",)"
            R"("role":"admin"}]})",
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
  EXPECT_EQ((std::vector<std::string>{"auto-1765800000000.json", "auto-1765800000000.json.meta"}),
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
  f.now += 60'000;
  Result<Json> second = f.write(kDoc);
  ASSERT_OK(second);
  EXPECT_NE(first.value(), second.value());
}

TEST(WriteAutoBackup, PrunesAfterANewFile) {
  AutoFixture f;
  for (uint64_t i = 0; i < 10; ++i) {
    BackupFixture::put_file(f.auto_dir() / auto_backup_name(kT - (11 - i) * 60'000), "{}");
  }
  BackupFixture::put_file(f.auto_dir() / "leia.txt", "fica");
  ASSERT_OK(f.write(kDoc));
  std::vector<std::string> names = BackupFixture::names_in(f.auto_dir());
  EXPECT_EQ(12u, names.size()) << "ten of the eleven on one day, the new one's sidecar, and the text file";
  EXPECT_FALSE(std::filesystem::exists(f.auto_dir() / auto_backup_name(kT - 11 * 60'000)));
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
  f.monotonic = 1'000;  // the next call comes a second after that file was written
  Result<Json> soon = f.write(R"({"products":[],"sales":[],"settings":{"x":1}})");
  ASSERT_FALSE(soon.ok()) << "behind the newest name, the process's own clock paces";
  EXPECT_EQ(kAutoBackupPaced, soon.error().text());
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
    std::string want;  // the whole text, or a prefix ending in ": " or in " em "
    std::string want_end = "";  // and for a prefix, how the text ends
  };
  const Case cases[] = {
      {"no session", [](AutoFixture& f) { set_session(f.auth, std::nullopt); },
       "Sessão expirada. Entre novamente."},
      {"no database", [](AutoFixture& f) { f.db.put(nullptr); }, "Banco de dados indisponível."},
      {"stored rows that do not parse", [](AutoFixture& f) { f.break_store(); }, "JSON inválido: "},
      {"nothing stored yet",
       [](AutoFixture& f) { ASSERT_OK(f.db.with([](Connection& c) { return wipe_store(c); })); },
       kNothingToBackUp},
      {"no data folder", [](AutoFixture& f) { f.app.data_ = std::nullopt; },
       "Não foi possível localizar a pasta de dados: sem pasta pessoal"},
      {"a file stands where the folder goes",
       [](AutoFixture& f) { BackupFixture::put_file(f.auto_dir(), "x"); },
       "Não foi possível gravar o backup em ", "/auto: não é uma pasta (erro do sistema 20)"},
      {"clock before 1970", [](AutoFixture& f) { f.clock_fails = true; }, kClockBefore1970},
  };
  for (const Case& c : cases) {
    AutoFixture f;
    f.store(kDoc);
    c.arrange(f);
    Result<Json> got = f.backup();
    ASSERT_FALSE(got.ok()) << c.what;
    if (c.want.ends_with(": ") || c.want.ends_with(" em ")) {
      EXPECT_TRUE(got.error().text().starts_with(c.want)) << c.what << ": " << got.error().text();
      EXPECT_TRUE(got.error().text().ends_with(c.want_end)) << c.what << ": " << got.error().text();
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
    BackupFixture::put_file(f.auto_dir() / auto_backup_name(kT - (12 - i) * 60'000), "{}");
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

TEST(WriteAutoBackupFault, AReadOnlyFolderIsReportedAtOnceAndAgainAfterEachFailure) {
  AutoFixture f;
  f.store(kDoc);
  std::filesystem::create_directories(f.auto_dir());
  {
    test::ReadOnlyDir frozen(f.auto_dir());
    for (int attempt = 0; attempt < 2; ++attempt) {
      Result<Json> got = f.backup();
      ASSERT_FALSE(got.ok());
      std::optional<std::string> kept = auto_backup_error(f.ext);
      ASSERT_TRUE(kept) << "attempt " << attempt;
      EXPECT_EQ(got.error().text(), *kept);
      EXPECT_TRUE(kept->starts_with("Não foi possível gravar o backup em " + f.auto_dir().string() + ": "))
          << *kept;
      HealthFacts facts;
      facts.integrity = "ok";
      facts.auto_backup_error = kept;
      std::vector<HealthIssue> issues = health_issues(facts);
      ASSERT_EQ(1u, issues.size());
      EXPECT_EQ("backup_fail", issues[0].code);
      EXPECT_EQ("bad", issues[0].level);
      EXPECT_EQ("O backup automático falhou: " + *kept + ". Verifique a pasta de backups ou chame o suporte.",
                issues[0].text);
    }
  }
  ASSERT_OK(f.backup());
  EXPECT_FALSE(auto_backup_error(f.ext)) << "a backup that goes through clears it";
}

TEST(WriteAutoBackupFault, PacingIsNoFailure) {
  AutoFixture f;
  ASSERT_OK(f.write(kDoc));
  f.now += 10'000;
  f.monotonic -= 50'000;
  Result<Json> soon = f.write(R"({"products":[],"sales":[],"settings":{"x":1}})");
  ASSERT_FALSE(soon.ok());
  EXPECT_EQ(kAutoBackupPaced, soon.error().text());
  EXPECT_FALSE(auto_backup_error(f.ext));
  EXPECT_EQ(1u, list_auto_backups(f.auto_dir()).size());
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
    f.store(kDoc);
    Result<Json> got =
        export_backup(f.app, f.db, f.auth, {.now_ms = []() -> Result<uint64_t> { return kT; }});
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
