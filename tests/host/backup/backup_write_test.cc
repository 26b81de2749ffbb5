// write_auto_backup and export_backup on a real data folder.
#include "backup/backup_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backup/backup_files.h"
#include "backup/backup_retention.h"
#include "backup/backup_fixture.h"
#include "backup/damaged_store.h"
#include "backup/ext_backup_status.h"
#include "health/health_check.h"

namespace pdv {
namespace {

using test::BackupFixture;

// Noon leaves half a day on either side, so offsets of minutes or seconds from kT stay on the same
// UTC day. kT / kMsPerDay is 20437 for kT itself and for kT plus 31 minutes alike.
constexpr uint64_t kT = 1'765'800'000'000;  // 2025-12-15 12:00 UTC

// Keys stand out of order ("price" before "id") and several collections are missing, so an exact
// comparison of the written file shows both the sorting and the empty lists that are filled in.
const char kDoc[] = R"({"users":[{"id":"u1","name":"Ana","role":"admin"}],)"
                    R"("sales":[],"products":[{"price":500,"id":"p1"}],"settings":{}})";

// Drives write_auto_backup with two clocks that move apart. Tests set "now", which names files and
// decides their day, while backup() advances "monotonic" by itself, which paces the calls. A test
// that wants a given gap between calls has to allow for that advance.
struct AutoFixture : BackupFixture {
  uint64_t now = kT;
  // The process's own clock; each backup asked for comes a minute later.
  uint64_t monotonic = 0;
  // Makes now_ms answer with an error instead of a time, as for a clock set before 1970.
  bool clock_fails = false;
  // Paths handed to copy_external, in call order. Nothing is really copied, so an empty list means
  // that no external copy was asked for.
  std::vector<std::filesystem::path> copied;

  AutoFixture() { sign_in("operador"); }

  // Stores "json" as a save would, then asks for the automatic backup.
  Result<Json> write(const std::string& json) {
    // The store's status is dropped, so a caller that checks the result of write() checks the
    // backup alone.
    Status stored = db.with([&](Connection& c) { return write_document(c, json, allow_all); });
    (void)stored;
    return backup();
  }

  // "asked_by_owner": "Copiar agora", pressed a second after the last call.
  Result<Json> backup(bool asked_by_owner = false) {
    // Added before the request is built, so the first automatic call runs at 60'000 and the next
    // at 120'000. Tests that need a shorter gap take time off "monotonic" beforehand.
    monotonic += asked_by_owner ? 1'000 : 60'000;
    AutoBackupRequest req{
        .now_ms = [this]() -> Result<uint64_t> {
          if (clock_fails) return Error::Internal(kClockBefore1970);
          return now;
        },
        .monotonic_ms = [this] { return monotonic; },
        .copy_external = [this](const std::filesystem::path& p) { copied.push_back(p); },
        .asked_by_owner = asked_by_owner};
    return write_auto_backup(app, db, auth, ext, req);
  }

  // A document that differs from every other "n".
  static std::string doc(int n) {
    // Only settings.n differs between two documents, which is enough to make the backup text
    // differ. A test can also search a file for "n":2 to learn which document it holds.
    return R"({"products":[{"id":"p1","price":500}],"sales":[],"settings":{"n":)" +
           std::to_string(n) + "}}";
  }

  // Both value() calls need a success, so use this only after ASSERT_OK on the path.
  std::string text_of(const Result<Json>& path) {
    return read_whole_file(path.value().get<std::string>()).value();
  }
};

// The hash is put in through store_pin, not through the document, yet it has to appear inside the
// user's entry as pinHash. The comparison covers the whole text, so a change in key order or in
// the set of collections fails here.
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
  // A later time would give a new file name, so getting the first path back proves that no second
  // file was made.
  f.now += 60'000;
  Result<Json> second = f.write(kDoc);
  ASSERT_OK(second);
  EXPECT_EQ(first.value(), second.value());
  EXPECT_EQ((std::vector<std::string>{"auto-1765800000000.json", "auto-1765800000000.json.meta"}),
            BackupFixture::names_in(f.auto_dir()));
  ASSERT_EQ(2u, f.copied.size()) << "the external copy is asked for both times";
  EXPECT_EQ(f.copied[0], f.copied[1]);
}

// The same document is stored both times and only the hash changes. The comparison with the newest
// file must therefore include the PIN hashes, or a changed PIN would be in no backup until the
// next sale.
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
  // A lone 0xFF byte is not valid UTF-8. The document is unchanged, so without this damage the
  // second call would return the first path.
  BackupFixture::put_file(first.value().get<std::string>(), "\xff");
  f.now += 60'000;
  Result<Json> second = f.write(kDoc);
  ASSERT_OK(second);
  EXPECT_NE(first.value(), second.value());
}

TEST(WriteAutoBackup, PrunesAfterANewFile) {
  AutoFixture f;
  // The stamps run from 11 minutes (i = 0) to 2 minutes (i = 9) before kT, all on one day. With
  // the new file that makes eleven, one more than a day keeps, so the file of i = 0 goes.
  for (uint64_t i = 0; i < 10; ++i) {
    BackupFixture::put_file(f.auto_dir() / auto_backup_name(kT - (11 - i) * 60'000), "{}");
  }
  BackupFixture::put_file(f.auto_dir() / "leia.txt", "fica");
  ASSERT_OK(f.write(kDoc));
  std::vector<std::string> names = BackupFixture::names_in(f.auto_dir());
  EXPECT_EQ(12u, names.size()) << "ten of the eleven on one day, the new one's sidecar, and the text file";
  EXPECT_FALSE(std::filesystem::exists(f.auto_dir() / auto_backup_name(kT - 11 * 60'000)));
}

// The UTC days that hold automatic backups in "dir", newest first.
std::vector<uint64_t> days_in(const std::filesystem::path& dir) {
  std::vector<uint64_t> days;
  for (const AutoBackupFile& f : list_auto_backups(dir)) {
    uint64_t day = f.ts / kMsPerDay;
    // Comparing with the last day alone is enough because the list comes newest first, which puts
    // files of one day next to each other.
    if (days.empty() || days.back() != day) days.push_back(day);
  }
  return days;
}

// Checks that pruning and naming leave files dated after the present out of account. If the future
// day counted as the newest, it could push out a real day, and later backups would be named after
// it.
TEST(WriteAutoBackupClock, OneBackupWrittenTenYearsAheadPrunesNoRealDay) {
  AutoFixture f;
  f.sign_in("admin");
  const uint64_t today = kT / kMsPerDay;
  // Thirteen days of work, one backup each, then ten on this day.
  int n = 0;
  for (uint64_t back = 13; back >= 1; --back) {
    f.now = kT - back * kMsPerDay;
    ASSERT_OK(f.write(AutoFixture::doc(++n)));
  }
  for (int i = 0; i < 10; ++i) {
    f.now = kT + i * 60'000;
    ASSERT_OK(f.write(AutoFixture::doc(++n)));
  }
  // The clock is set ten years ahead for a moment: one backup, two more
  // while it stays there.
  const uint64_t ahead = kT + 3650 * kMsPerDay;
  // These three share one future day, at minutes 0, 1 and 2 after "ahead".
  for (int i = 0; i < 3; ++i) {
    f.now = ahead + i * 60'000;
    ASSERT_OK(f.write(AutoFixture::doc(++n)));
  }
  // Set right again, the shop works on.
  for (int i = 0; i < 12; ++i) {
    // Minutes 20 to 31 of the same day, clear of the first ten at minutes 0 to 9. The day gets 22
    // backups in all, of which the ten at minutes 22 to 31 should stay.
    f.now = kT + (20 + i) * 60'000;
    Result<Json> path = f.write(AutoFixture::doc(++n));
    ASSERT_OK(path) << i;
    EXPECT_EQ((f.auto_dir() / auto_backup_name(f.now)).string(), path.value())
        << "named from the present, not one past the future file";
  }
  // Built in the order days_in returns: the future day first, then today back to thirteen days
  // ago, fifteen entries in all.
  std::vector<uint64_t> want_days = {ahead / kMsPerDay};
  for (uint64_t back = 0; back <= 13; ++back) want_days.push_back(today - back);
  EXPECT_EQ(want_days, days_in(f.auto_dir())) << "every one of the fourteen real days kept";
  std::vector<AutoBackupFile> files = list_auto_backups(f.auto_dir());
  EXPECT_EQ(3u, std::count_if(files.begin(), files.end(),
                              [&](const AutoBackupFile& a) { return a.ts >= ahead; }))
      << "the future files are kept aside";
  EXPECT_EQ(10u, std::count_if(files.begin(), files.end(), [&](const AutoBackupFile& a) {
              return a.ts / kMsPerDay == today;
            })) << "the ten newest real ones";
  // The newest real file holds what the store holds; an unchanged store
  // compares with it, not with the future file.
  std::string stored = f.db.with([](Connection& c) { return read_document_with_pins(c); }).value();
  EXPECT_EQ(stored, read_whole_file(f.auto_dir() / auto_backup_name(f.now)).value());
  // Time moves on but nothing is stored, so the path expected below is the one from a minute
  // earlier, f.now - 60'000.
  f.now += 60'000;
  Result<Json> unchanged = f.backup();
  ASSERT_OK(unchanged);
  EXPECT_EQ((f.auto_dir() / auto_backup_name(f.now - 60'000)).string(), unchanged.value());

  HealthCheckRequest health;
  // The health check gets the same made-up time as the backups; whether a file lies in the future
  // depends on it.
  health.now_ms = [&f]() -> Result<uint64_t> { return f.now; };
  Result<Json> issues = health_check(f.app, f.db, f.auth, f.ext, health);
  ASSERT_OK(issues);
  Json want = {{"code", "backup_future"},
               {"level", "warn"},
               {"text",
                "Há backup automático com data no futuro: o relógio do computador está ou esteve "
                "errado. Esse arquivo fica guardado à parte e não conta para a limpeza dos "
                "backups antigos. Confira a data e a hora do computador."}};
  // (The database file itself carries today's real date, hence a stale
  // warning beside it in this test.)
  Json future = Json::array();
  // Other issues may be present, so only those with this code are compared. Three future files
  // must still give a single warning.
  for (const Json& issue : issues.value()) {
    if (issue["code"] == "backup_future") future.push_back(issue);
  }
  EXPECT_EQ(Json::array({want}), future) << issues.value().dump();
}

TEST(WriteAutoBackupClock, AClockSetBackKeepsEveryLaterFileAndNamesFromThePresent) {
  AutoFixture f;
  // One file a day from kT back to eleven days before it. With the clock then set 400 days back,
  // all twelve lie after the present, and the new file makes thirteen.
  for (uint64_t i = 0; i < 12; ++i) {
    BackupFixture::put_file(f.auto_dir() / auto_backup_name(kT - i * kMsPerDay), "{}");
  }
  f.now = kT - 400 * kMsPerDay;
  Result<Json> path = f.write(kDoc);
  ASSERT_OK(path);
  EXPECT_EQ((f.auto_dir() / auto_backup_name(f.now)).string(), path.value());
  EXPECT_EQ(13u, list_auto_backups(f.auto_dir()).size()) << "nothing after the present is pruned";
  f.now += 60'000;
  Result<Json> again = f.write(kDoc);
  ASSERT_OK(again);
  EXPECT_EQ(path.value(), again.value()) << "compared with the file just written";
  // backup() adds 60'000, so the call runs at 61'000, against 60'000 for the first write.
  f.monotonic = 1'000;  // the next call comes a second after the first file was written
  Result<Json> soon = f.write(AutoFixture::doc(1));
  ASSERT_FALSE(soon.ok()) << "the process's own clock paces, whatever the date";
  EXPECT_EQ(kAutoBackupPaced, soon.error().text());
}

// Each round stores a new document, so a copy that was held off or taken for unchanged would show
// as a missing path or an old "n".
TEST(WriteAutoBackup, CopiesAskedForByTheOwnerAreNeverPaced) {
  // "Copiar agora" right after a sale's automatic backup, twice.
  AutoFixture f;
  ASSERT_OK(f.write(AutoFixture::doc(1)));
  std::vector<std::string> written;
  for (int sale = 2; sale <= 3; ++sale) {
    f.store(AutoFixture::doc(sale));
    f.now += 1'000;
    Result<Json> copy = f.backup(true);
    ASSERT_OK(copy) << sale;
    written.push_back(copy.value().get<std::string>());
    EXPECT_NE(std::string::npos, f.text_of(copy).find("\"n\":" + std::to_string(sale))) << sale;
  }
  EXPECT_EQ((std::vector<std::string>{(f.auto_dir() / auto_backup_name(kT + 1'000)).string(),
                                      (f.auto_dir() / auto_backup_name(kT + 2'000)).string()}),
            written);
  EXPECT_EQ(3u, list_auto_backups(f.auto_dir()).size());
  // The automatic pacing counts automatic backups only: 56 s after the last
  // one, the copies of 55 and 54 s ago hold nothing off.
  f.store(AutoFixture::doc(4));
  f.now = kT + 56'000;
  // The 60'000 taken off is what backup() adds again, so the call runs at 116'000. The first
  // automatic backup ran at 60'000 and the owner's copies at 61'000 and 62'000.
  f.monotonic = 60'000 + 56'000 - 60'000;
  ASSERT_OK(f.backup());
  EXPECT_EQ(4u, list_auto_backups(f.auto_dir()).size());
}

// Automatic backup files anywhere under "backups".
size_t backup_files_in(const std::filesystem::path& backups) {
  // A folder that does not exist sets "ec" and counts as zero instead of throwing, which matters
  // for failures that come before any folder is made.
  size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(backups, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && auto_backup_ts(it->path().filename().string())) ++n;
  }
  return n;
}

TEST(WriteAutoBackup, FailuresWriteNothing) {
  // Each row starts from a stored document and breaks one thing, then names the error expected.
  // The file and copy counts are checked the same way for every row.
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
    // Runs after the store, so a row can undo it, as "nothing stored yet" does by wiping the rows.
    c.arrange(f);
    Result<Json> got = f.backup();
    ASSERT_FALSE(got.ok()) << c.what;
    // A prefix row leaves out the part that varies, such as the parser's message or the folder's
    // path. An empty want_end matches any ending, so only the row that sets it checks the tail.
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
  // Eleven files from 11 minutes to 1 minute before kT, already one above the ten kept for a day.
  // Had pruning run despite the failure, the count below would drop.
  for (uint64_t i = 1; i <= 11; ++i) {
    BackupFixture::put_file(f.auto_dir() / auto_backup_name(kT - (12 - i) * 60'000), "{}");
  }
  // The rename over the new name fails: a folder with a file holds it.
  BackupFixture::put_file(f.auto_dir() / auto_backup_name(kT) / "x", "");
  Result<Json> got = f.write(kDoc);
  ASSERT_FALSE(got.ok());
  // Only the closing bracket is checked, which leaves the system's error number open.
  EXPECT_TRUE(got.error().text().ends_with(")")) << got.error().text();
  EXPECT_EQ(11u, list_auto_backups(f.auto_dir()).size()) << "nothing pruned";
  // The temporary file must be gone too, since the failure comes at the rename, after it was
  // written.
  EXPECT_FALSE(std::filesystem::exists(f.auto_dir() / (auto_backup_name(kT) + ".tmp")));
  EXPECT_TRUE(f.copied.empty());
}

TEST(WriteAutoBackupFault, AReadOnlyFolderIsReportedAtOnceAndAgainAfterEachFailure) {
  AutoFixture f;
  f.store(kDoc);
  // ReadOnlyDir changes a folder that already exists, so it has to be made first. The inner block
  // ends before the last backup, and that gives the write permission back.
  std::filesystem::create_directories(f.auto_dir());
  {
    test::ReadOnlyDir frozen(f.auto_dir());
    // The second round shows that the error is still kept after a repeated failure. The calls lie
    // a minute apart on the process's clock, so the second fails on the folder and not on pacing.
    for (int attempt = 0; attempt < 2; ++attempt) {
      Result<Json> got = f.backup();
      ASSERT_FALSE(got.ok());
      std::optional<std::string> kept = auto_backup_error(f.ext);
      ASSERT_TRUE(kept) << "attempt " << attempt;
      EXPECT_EQ(got.error().text(), *kept);
      EXPECT_TRUE(kept->starts_with("Não foi possível gravar o backup em " + f.auto_dir().string() + ": "))
          << *kept;
      HealthFacts facts;
      // With the integrity check given as sound, the failed backup is the only issue left, hence
      // exactly one below.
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
  // The first call ran at 60'000; 50'000 off and 60'000 on puts the second at 70'000, ten seconds
  // later, in step with "now". The refusal must not be kept as a backup error, or the health check
  // would report a failure after a quick second sale.
  f.monotonic -= 50'000;
  Result<Json> soon = f.write(R"({"products":[],"sales":[],"settings":{"x":1}})");
  ASSERT_FALSE(soon.ok());
  EXPECT_EQ(kAutoBackupPaced, soon.error().text());
  EXPECT_FALSE(auto_backup_error(f.ext));
  EXPECT_EQ(1u, list_auto_backups(f.auto_dir()).size());
}

// Role names are matched exactly: "Admin" is refused where "admin" passes. Unlike the automatic
// backup, this one is refused to an operator.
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
      // A refusal must come before anything touches the disk, so not even the folder exists.
      EXPECT_FALSE(std::filesystem::exists(f.backups())) << tag;
      continue;
    }
    ASSERT_OK(got) << tag;
    EXPECT_EQ((f.backups() / "pdv-backup-1765800000000.json").string(), got.value()) << tag;
    std::string text = read_whole_file(got.value().get<std::string>()).value();
    // The export carries the hash, so a restored shop can keep its PINs, and it must have no plain
    // "pin" field.
    EXPECT_NE(std::string::npos, text.find(R"("pinHash":"$argon2id$h")")) << tag;
    EXPECT_EQ(std::string::npos, text.find(R"("pin":)")) << tag;
  }
}

}  // namespace
}  // namespace pdv
