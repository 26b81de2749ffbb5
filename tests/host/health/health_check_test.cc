// The self-tests and the diagnostics summary.
#include "health/health_check.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/backup_files.h"
#include "backup/backup_fixture.h"
#include "backup/ext_backup_config.h"
#include "backup/ext_backup_status.h"
#include "health/diagnostics.h"
#include "telemetry/error_report_queue.h"
#include "util/epoch_clock.h"
#include "util/files.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

// "code:level" of each issue, in order.
std::vector<std::string> codes(const std::vector<HealthIssue>& issues) {
  std::vector<std::string> out;
  for (const HealthIssue& i : issues) out.push_back(i.code + ":" + i.level);
  return out;
}

std::vector<std::string> codes(const Json& list) {
  std::vector<std::string> out;
  for (const Json& i : list) {
    std::string code = i.at("code");
    // The free space of the machine running the tests is not ours to set.
    if (code != "disk") out.push_back(code + ":" + i.at("level").get<std::string>());
  }
  return out;
}

// The facts of a shop with nothing to report: free space ten times the low limit and a newest
// backup as recent as the last change. Each case below alters a fresh copy, so an issue comes from
// the altered facts alone.
HealthFacts sound() {
  HealthFacts f;
  f.integrity = "ok";
  f.free_bytes = kDiskLowBytes * 10;
  f.has_business_data = true;
  f.changed_at = 5'000'000;
  f.newest_backup = 5'000'000;
  return f;
}

TEST(HealthIssues, EachRuleAtItsBoundaries) {
  struct Case {
    const char* name;
    void (*change)(HealthFacts&);
    std::vector<std::string> want;
  };
  // The limits are tested from both sides. Free space under kDiskFullBytes is bad, from there up
  // to but not including kDiskLowBytes it is a warning, and at kDiskLowBytes it is fine. A backup
  // is stale when the last change is more than kBackupStaleMs after it: a difference of exactly
  // one day passes, one millisecond more does not. Unknown free space or an unknown change time
  // raises no issue.
  const std::vector<Case> cases = {
      {"sound", [](HealthFacts&) {}, {}},
      {"integrity text other than ok", [](HealthFacts& f) { f.integrity = "Banco de dados indisponível."; },
       {"integrity:bad"}},
      {"probe failed", [](HealthFacts& f) { f.write_failed = true; }, {"write:bad"}},
      {"free 200 MiB - 1", [](HealthFacts& f) { f.free_bytes = kDiskFullBytes - 1; }, {"disk:bad"}},
      {"free exactly 200 MiB", [](HealthFacts& f) { f.free_bytes = kDiskFullBytes; }, {"disk:warn"}},
      {"free exactly 1 GiB", [](HealthFacts& f) { f.free_bytes = kDiskLowBytes; }, {}},
      {"free space unknown", [](HealthFacts& f) { f.free_bytes.reset(); }, {}},
      {"no backup, products or sales stored", [](HealthFacts& f) { f.newest_backup.reset(); },
       {"backup_none:warn"}},
      {"no backup, an empty shop",
       [](HealthFacts& f) {
         f.newest_backup.reset();
         f.has_business_data = false;
       },
       {}},
      {"changed exactly one day after the backup",
       [](HealthFacts& f) { f.changed_at = 5'000'000 + kBackupStaleMs; }, {}},
      {"one millisecond more", [](HealthFacts& f) { f.changed_at = 5'000'000 + kBackupStaleMs + 1; },
       {"backup_stale:warn"}},
      {"stale but an empty shop",
       [](HealthFacts& f) {
         f.changed_at = 5'000'000 + kBackupStaleMs + 1;
         f.has_business_data = false;
       },
       {}},
      {"change time unknown", [](HealthFacts& f) { f.changed_at.reset(); }, {}},
      {"external folder gone, last copy failed",
       [](HealthFacts& f) {
         // ext_exists stays false here. A missing folder explains the failed copy, so it is the
         // one issue reported and ext_fail is held back.
         f.ext_configured = true;
         f.ext_failed = true;
       },
       {"ext_folder:bad"}},
      {"external folder there, last copy failed",
       [](HealthFacts& f) {
         f.ext_configured = f.ext_exists = f.ext_failed = true;
       },
       {"ext_fail:bad"}},
      {"failure remembered but no folder set", [](HealthFacts& f) { f.ext_failed = true; }, {}},
      {"backups grow by exactly the free space",
       [](HealthFacts& f) { f.backups_growth_bytes = *f.free_bytes; }, {}},
      {"backups grow by a byte more than the free space",
       [](HealthFacts& f) { f.backups_growth_bytes = *f.free_bytes + 1; }, {"backup_space:warn"}},
      {"backups grow, free space unknown",
       [](HealthFacts& f) {
         f.backups_growth_bytes = 1;
         f.free_bytes.reset();
       },
       {}},
      {"everything at once, in order",
       [](HealthFacts& f) {
         f.integrity = "*** in database main ***";
         f.write_failed = true;
         f.free_bytes = 0;
         f.backups_growth_bytes = 1;
         f.changed_at = 5'000'000 + kBackupStaleMs * 3;
         f.ext_configured = f.ext_exists = f.ext_failed = true;
       },
       {"integrity:bad", "write:bad", "disk:bad", "backup_space:warn", "backup_stale:warn",
        "ext_fail:bad"}},
  };
  for (const Case& c : cases) {
    HealthFacts f = sound();
    c.change(f);
    EXPECT_EQ(c.want, codes(health_issues(f))) << c.name;
  }
}

TEST(HealthIssues, TextsAreTheOperatorsSentences) {
  HealthFacts f = sound();
  f.free_bytes = kDiskFullBytes;
  std::vector<HealthIssue> got = health_issues(f);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("O disco do computador está com pouco espaço livre (menos de 1 GB). Vale liberar espaço.",
            got[0].text);
}

TEST(HealthIssues, TheBackupSpaceWarningTellsHowMuchMoreTheyNeed) {
  // Sizes are rounded up, so the text does not ask for too little. One byte gives 1 MB, and
  // 1,048,577 bytes, one more than 1 MiB, give 2 MB. A byte less than 1 GiB is still told in MB,
  // as 1024 MB; from 1 GiB on the unit is GB in tenths with a decimal comma, and a single byte
  // above it gives 1,1 GB.
  struct {
    uint64_t growth;
    const char* size;
  } cases[] = {
      {1, "1 MB"},
      {1'048'576, "1 MB"},
      {1'048'577, "2 MB"},
      {kDiskLowBytes - 1, "1024 MB"},
      {kDiskLowBytes, "1,0 GB"},
      {kDiskLowBytes + 1, "1,1 GB"},
      {22ull * kDiskLowBytes, "22,0 GB"},
  };
  for (const auto& c : cases) {
    HealthFacts f = sound();
    // No free space makes any growth above zero too much, but it also raises the disk issue, which
    // comes first; the text under test is therefore the second of two.
    f.free_bytes = 0;
    f.backups_growth_bytes = c.growth;
    std::vector<HealthIssue> got = health_issues(f);
    ASSERT_EQ(2u, got.size()) << c.growth;
    EXPECT_EQ(std::string("Os backups automáticos ainda vão ocupar mais ") + c.size +
                  " no disco, e não há esse espaço livre: os próximos backups podem falhar. "
                  "Libere espaço no disco ou chame o suporte.",
              got[1].text)
        << c.growth;
  }
}

// The real present in ms: the database file carries it as its change time.
uint64_t present() { return system_epoch_ms().value(); }

// Runs the commands against a real data folder and database instead of made-up facts. The fixture
// starts signed out and without products.
class HealthCheckCommand : public ::testing::Test {
 protected:
  test::BackupFixture f;

  // One product: what starts the automatic backups.
  void add_product() { f.store(R"({"products":[{"id":"p1","name":"Cachaça"}],"settings":{}})"); }

  // A failed command is recorded as a test failure and then read as an empty list. A fatal
  // assertion cannot be used here because it returns without a value.
  Json check() {
    Result<Json> r = health_check(f.app, f.db, f.auth, f.ext);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
    return r.ok() ? r.value() : Json::array();
  }
};

TEST_F(HealthCheckCommand, OnlyAdministratorsAndManagersMayAsk) {
  EXPECT_FALSE(health_check(f.app, f.db, f.auth, f.ext).ok());
  f.sign_in("operador");
  EXPECT_FALSE(health_check(f.app, f.db, f.auth, f.ext).ok());
  EXPECT_FALSE(diagnostics(f.app, f.db, f.auth, "0.2.13").ok());
  f.sign_in("gerente");
  EXPECT_TRUE(health_check(f.app, f.db, f.auth, f.ext).ok());
  EXPECT_TRUE(diagnostics(f.app, f.db, f.auth, "0.2.13").ok());
}

TEST_F(HealthCheckCommand, ANewShopIsSoundAndTheProbeLeavesNothing) {
  f.sign_in("admin");
  EXPECT_EQ(std::vector<std::string>{}, codes(check()));
  EXPECT_FALSE(fs::exists(f.data() / ".health-probe"));
}

// A new shop's database file is already above 256 KiB, and no automatic
// backup is written before the first product or sale.
TEST_F(HealthCheckCommand, AnEmptyShopIsNotWarnedAboutBackupsWhateverItsFileSize) {
  f.sign_in("admin");
  // A 300,000-byte blob takes the data past 256 KiB. The truncating checkpoint then moves it from
  // the write-ahead log into the main file, whose size is what the assertion below measures.
  Status grown = f.db.with([](Connection& c) {
    return c.exec("CREATE TABLE filler(x); INSERT INTO filler VALUES (zeroblob(300000));"
                  "PRAGMA wal_checkpoint(TRUNCATE)");
  });
  ASSERT_OK(grown);
  ASSERT_GT(fs::file_size(f.data() / "pdv-tarvo.db"), 262144u);
  EXPECT_EQ(std::vector<std::string>{}, codes(check()));
  // The same large file, now with a product: the warning depends on the stored data and not on the
  // size.
  add_product();
  EXPECT_EQ(std::vector<std::string>{"backup_none:warn"}, codes(check()));
}

TEST_F(HealthCheckCommand, BackupsMissingThenStaleThenFresh) {
  f.sign_in("admin");
  add_product();
  EXPECT_EQ(std::vector<std::string>{"backup_none:warn"}, codes(check()));
  // The age is read from the name, not from the file's own time: this file was written just now,
  // but 1000 ms after the epoch lies far more than a day before the database's change time.
  f.put_file(f.auto_dir() / "auto-1000.json", "{}");
  EXPECT_EQ(std::vector<std::string>{"backup_stale:warn"}, codes(check()));
  f.put_file(f.auto_dir() / auto_backup_name(present()), "{}");
  EXPECT_EQ(std::vector<std::string>{}, codes(check()));
}

TEST_F(HealthCheckCommand, ABackupNamedAfterThePresentIsReportedAndNotTheNewest) {
  f.sign_in("admin");
  add_product();
  f.put_file(f.auto_dir() / "auto-1000.json", "{}");
  // Taken as the newest backup, this file would hide that the other one is stale. It must be set
  // aside and reported, so both warnings appear.
  f.put_file(f.auto_dir() / "auto-99999999999999.json", "{}");
  Json issues = check();
  EXPECT_EQ((std::vector<std::string>{"backup_stale:warn", "backup_future:warn"}), codes(issues))
      << "the file of the year 5138 does not make the backups fresh";
  EXPECT_EQ("Há backup automático com data no futuro: o relógio do computador está ou esteve "
            "errado. Esse arquivo fica guardado à parte e não conta para a limpeza dos backups "
            "antigos. Confira a data e a hora do computador.",
            issues[1]["text"]);
  HealthCheckRequest later;
  // The clock is set to exactly the time in the file's name. A backup is in the future only when
  // it is later than the clock, so the file now counts as the newest and lies after the database's
  // change, which clears both warnings.
  later.now_ms = [] { return Result<uint64_t>(uint64_t{99999999999999}); };
  Result<Json> then = health_check(f.app, f.db, f.auth, f.ext, later);
  ASSERT_OK(then);
  EXPECT_EQ(std::vector<std::string>{}, codes(then.value())) << "in its own time it is no longer future";
}

// Retention keeps up to 23 automatic backups, each about the size of the
// newest: a large shop's folder outgrows a disk that has room for today.
TEST_F(HealthCheckCommand, BackupsThatWillNotFitTheDiskAreWarnedOf) {
  f.sign_in("admin");
  add_product();
  constexpr uint64_t kGiB = 1'073'741'824;
  // Sparse files: their sizes, not their disk, are what counts.
  const fs::path older = f.auto_dir() / auto_backup_name(present() - 1);
  const fs::path newest = f.auto_dir() / auto_backup_name(present());
  f.put_file(older, "");
  f.put_file(newest, "");
  fs::resize_file(older, kGiB / 2);
  fs::resize_file(newest, kGiB);
  // 23 files of 1 GiB, less the 1.5 GiB the folder already holds, leave 21.5 GiB still to come.
  const uint64_t growth = 23 * kGiB - kGiB - kGiB / 2;
  struct {
    uint64_t free;
    std::vector<std::string> want;
  } cases[] = {
      {growth + 200 * kGiB, {}},
      {growth, {}},
      {growth - 1, {"backup_space:warn"}},
  };
  for (const auto& c : cases) {
    HealthCheckRequest request;
    // Replaces the disk query with a set number and checks that it is asked about the data folder.
    request.free_space = [&](const fs::path& dir) -> std::optional<uint64_t> {
      EXPECT_EQ(f.data(), dir);
      return c.free;
    };
    Result<Json> got = health_check(f.app, f.db, f.auth, f.ext, request);
    ASSERT_OK(got);
    EXPECT_EQ(c.want, codes(got.value())) << c.free;
  }
}

TEST_F(HealthCheckCommand, ARemovedStickIsNotAFailedCopy) {
  f.sign_in("admin");
  ASSERT_OK(write_external_backup_config(f.app, f.dir.path() / "pendrive"));
  // This failure stays recorded through the whole test. What changes is the folder, and its state
  // alone decides between ext_folder and ext_fail.
  record_ext_backup_result(f.ext, Error::Internal("disco cheio"));
  EXPECT_EQ(std::vector<std::string>{"ext_folder:bad"}, codes(check()));
  fs::create_directories(f.dir.path() / "pendrive");
  EXPECT_EQ(std::vector<std::string>{"ext_fail:bad"}, codes(check()));
  // The folder chosen on a drive that is gone: its mount point, left
  // empty on this computer's disk, is another file system.
  struct stat st {};
  ASSERT_EQ(0, ::stat((f.dir.path() / "pendrive").c_str(), &st));
  // One more than the folder's real device number cannot match it, although the path exists. The
  // setting is written straight to its file because the number has to be a wrong one.
  Json setting = {{"device", static_cast<uint64_t>(st.st_dev) + 1},
                  {"path", (f.dir.path() / "pendrive").string()}};
  ASSERT_OK(write_file_atomically(external_backup_config_path(f.app).value(), canonical_text(setting)));
  EXPECT_EQ(std::vector<std::string>{"ext_folder:bad"}, codes(check()));
}

TEST_F(HealthCheckCommand, WithoutAConnectionTheDatabaseIsTheProblem) {
  // Never opened, so it has no connection. The health check turns that into an issue and succeeds,
  // while the diagnostics have no summary to give and fail with the error text.
  Db empty;
  f.sign_in("admin");
  Result<Json> r = health_check(f.app, empty, f.auth, f.ext);
  ASSERT_OK(r);
  EXPECT_EQ(std::vector<std::string>{"integrity:bad"}, codes(r.value()));
  Result<Json> d = diagnostics(f.app, empty, f.auth, "0.2.13");
  ASSERT_FALSE(d.ok());
  EXPECT_EQ("Banco de dados indisponível.", d.error().text());
}

TEST_F(HealthCheckCommand, EachProblemIsQueuedAsAReportWithoutItsText) {
  Db empty;
  f.sign_in("admin");
  ASSERT_OK(write_external_backup_config(f.app, f.dir.path() / "pendrive"));
  ASSERT_OK(health_check(f.app, empty, f.auth, f.ext));
  std::string queue = test::file_text(error_queue_path(f.data()));
  EXPECT_NE(std::string::npos, queue.find("integrity: bad")) << queue;
  EXPECT_NE(std::string::npos, queue.find("ext_folder: bad")) << queue;
  EXPECT_NE(std::string::npos, queue.find("\"saude\"")) << queue;
  EXPECT_EQ(std::string::npos, queue.find("pendrive desligado")) << queue;

  // Switched off: nothing more is queued.
  ASSERT_OK(write_whole_file(telemetry_off_path(f.data()), ""));
  size_t before = queue.size();
  ASSERT_OK(health_check(f.app, empty, f.auth, f.ext));
  EXPECT_EQ(before, test::file_text(error_queue_path(f.data())).size());
}

TEST_F(HealthCheckCommand, DiagnosticsSumsUpTheFolderAndTheDatabase) {
  f.sign_in("admin");
  f.put_file(f.auto_dir() / "auto-1700000000000.json", "{}");
  f.put_file(f.auto_dir() / "auto-1700000500000.json", "{}");
  // Does not have the name of an automatic backup, so it must not raise the count above 2. The
  // last backup time comes from the larger number in the names.
  f.put_file(f.auto_dir() / "notas.txt", "");
  Result<Json> d = diagnostics(f.app, f.db, f.auth, "0.2.13");
  ASSERT_OK(d);
  const Json& j = d.value();
  EXPECT_EQ("0.2.13", j.at("version"));
  EXPECT_EQ(f.data().string(), j.at("dataDir"));
  EXPECT_GT(j.at("dbBytes").get<uint64_t>(), 0u);
  EXPECT_EQ(2, j.at("autoBackups"));
  EXPECT_EQ(1700000500000, j.at("lastAutoBackupAt"));
  EXPECT_EQ("ok", j.at("integrity"));
  EXPECT_EQ(2, j.at("schemaVersion"));
  EXPECT_TRUE(j.at("engine").is_null()) << "no window, no web engine";
}

TEST_F(HealthCheckCommand, DiagnosticsWithoutBackupsSaysNull) {
  f.sign_in("gerente");
  Result<Json> d = diagnostics(f.app, f.db, f.auth, "0.2.13");
  ASSERT_OK(d);
  EXPECT_EQ(0, d.value().at("autoBackups"));
  // Null and not 0, which would read as a backup made at the epoch.
  EXPECT_TRUE(d.value().at("lastAutoBackupAt").is_null());
}

}  // namespace
}  // namespace pdv
