// list_backups, read_backup and the guard they share.
#include "backup/backup_read.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_access.h"
#include "backup/backup_files.h"
#include "backup/backup_fixture.h"
#include "backup/backup_sidecar.h"
#include "backup/backup_summary.h"

namespace pdv {
namespace {

using test::BackupFixture;

// One entry under "users" is what turns the guard on: with this document in the store a caller
// without a session is refused, while the cases that write no document pass for anyone.
constexpr char kOneOperator[] =
    R"({"products":[],"sales":[],"settings":{},"users":[{"id":"u1","name":"Ana","role":"admin"}]})";

// Sets the file's modification time from milliseconds since 1970. The value goes through
// file_clock::from_sys because the file clock need not count from the same epoch as the system
// clock. The file must already exist, since this overload of last_write_time throws on failure.
void set_changed_ms(const std::filesystem::path& file, int64_t ms) {
  auto at = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms));
  std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(at));
}

// Walks the guard through pairs of session and store state, with a new fixture for each so that
// nothing carries over. With a readable store that has an operator, only "admin" passes; a missing
// session and a wrong role get different texts. In the other three store states the role does not
// matter, so a shop that can no longer open its data can still reach its backups.
TEST(RequireBackupAccess, AdminOrAStoreThatCannotBeReadOrHasNoOperator) {
  enum Store { kReadable, kUnreadable, kNoConnection, kNoOperator };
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
      {std::nullopt, kNoOperator, ""},
      {"operador", kNoOperator, ""},
  };
  for (const auto& c : cases) {
    BackupFixture f;
    if (c.store == kReadable) f.store(kOneOperator);
    if (c.role) f.sign_in(*c.role);
    // The store is broken after the sign-in, so "operador" already holds a session when the guard
    // meets the damage, and the pass comes from the store's state rather than from a lost role.
    if (c.store == kUnreadable) f.break_store();
    if (c.store == kNoConnection) f.db.put(nullptr);
    // The tag pairs the role with the number of the store state: "none/0" is no session on a
    // readable store, "operador/1" a cashier's session on an unreadable one.
    std::string tag = c.role.value_or("none") + "/" + std::to_string(c.store);
    Status got = require_backup_access(f.auth, f.db);
    if (c.want.empty()) {
      EXPECT_OK(got) << tag;
    } else {
      // ASSERT leaves the whole test here, because error() on a success would have nothing to
      // give; the remaining cases are then not run.
      ASSERT_FALSE(got.ok()) << tag;
      EXPECT_EQ(c.want, got.error().text()) << tag;
    }
  }
}

TEST(ListBackups, EveryBackupNewestFirstWithItsTimeSizeAndSales) {
  BackupFixture f;
  f.sign_in("admin");
  // "{}" has no sales list, so these files are listed with null sales instead of being left out.
  // The ".db" file is put beside them to show that the listing passes it over.
  for (const char* name : {"pre-update-0.2.13-1765700000000.json",
                           "pre-sqlite-migration-1765600000000.json", "banco-ilegivel-1.db"}) {
    BackupFixture::put_file(f.backups() / name, "{}");
  }
  // The note holds "],[{" inside a text. A count that took those characters for structure would
  // close the list too early; the right answer is two sales, "a" and "b".
  const std::string manual = R"({"products":[],"sales":[{"id":"a","note":"],[{"},{"id":"b"}]})";
  BackupFixture::put_file(f.backups() / "pdv-backup-1765800000000.json", manual);
  // Of these seven, "auto-1.JSON" and "auto-1.json.tmp" must not be listed, as the ending has to
  // be exactly ".json". "Auto-1.json" is listed in spite of its capital.
  for (const char* name : {"auto-1765800000000.json", "auto-1765900000000.json", "Auto-1.json",
                           "auto-.json", "auto-x.json", "auto-1.JSON", "auto-1.json.tmp"}) {
    BackupFixture::put_file(f.auto_dir() / name, "{}");
  }
  // Names without a time are dated by the file.
  set_changed_ms(f.auto_dir() / "auto-x.json", 1765850000000);
  // This time falls between the 1765700000000 and 1765600000000 backups, so the file's place in
  // the list proves that its date came from the file and not from the empty part of its name.
  set_changed_ms(f.auto_dir() / "auto-.json", 1765650000000);
  Result<Json> got = list_backups(f.app, f.db, f.auth);
  ASSERT_OK(got);
  Json names = Json::array();
  for (const Json& entry : got.value()) names.push_back(entry["name"]);
  // None of these files carries a sale number, so dates alone decide. Two share 1765800000000, and
  // the manual one is expected before the automatic one. "Auto-1.json" comes last because its name
  // dates it at 1 ms after 1970; by its file time it would be among the recent ones.
  Json want = {"auto/auto-1765900000000.json",
               "auto/auto-x.json",
               "pdv-backup-1765800000000.json",
               "auto/auto-1765800000000.json",
               "pre-update-0.2.13-1765700000000.json",
               "auto/auto-.json",
               "pre-sqlite-migration-1765600000000.json",
               "auto/Auto-1.json"};
  EXPECT_EQ(want, names);
  const Json& listed = got.value()[2];
  EXPECT_EQ(1765800000000, listed["at"]);
  EXPECT_EQ(manual.size(), listed["bytes"]);
  EXPECT_EQ(2, listed["sales"]) << "brackets inside texts are not elements";
  EXPECT_TRUE(got.value()[0]["sales"].is_null()) << "a file that is no backup";
}

// With the clock a year back, the latest work was listed a year old,
// below older backups: the list goes by the sale numbers each file holds
// (the counter, or its highest sale), then by date, and a date after the
// present is flagged. A sidecar sealed before the sale number was kept is
// read from its file again.
TEST(ListBackups, TheLatestWorkFirstWhateverTheClockSaidAndFutureDatesFlagged) {
  constexpr uint64_t kNow = 1'797'500'000'000;  // 2026-12-17
  constexpr uint64_t kDay = 86'400'000;
  constexpr uint64_t kYear = 365 * kDay;
  // A document whose counter stands at "counter" (none: no counters) and
  // whose sales carry the numbers "numbers".
  auto doc = [](std::optional<int> counter, std::vector<int> numbers) {
    Json sales = Json::array();
    // Each sale gets its number both as a value and in its id, so 99 becomes
    // {"id":"s99","number":99}. The ids play no part in the order.
    for (int n : numbers) sales.push_back({{"id", "s" + std::to_string(n)}, {"number", n}});
    Json d = {{"products", Json::array()}, {"sales", sales}};
    // The barcode counter is set beside the sale counter to show that the two are not mixed up: 7
    // must not turn up as a last sale.
    if (counter) d["counters"] = {{"barcode", 7}, {"sale", *counter}};
    return canonical_text(d);
  };
  struct {
    std::string name;
    std::string text;
    bool old_sidecar;  // sealed by a version that kept no sale number
    uint64_t want_last_sale;
    bool want_future;
  } made[] = {
      // Made with the clock right, ten days ago.
      {"auto/auto-" + std::to_string(kNow - 10 * kDay) + ".json", doc(100, {99, 100}), true, 100,
       false},
      // Then the clock was set a year back.
      {"auto/auto-" + std::to_string(kNow - 10 * kDay - kYear + 3'600'000) + ".json",
       doc(std::nullopt, {119, 120}), false, 120, false},
      {"auto/auto-" + std::to_string(kNow - kYear) + ".json", doc(150, {148}), false, 150, false},
      {"pdv-backup-" + std::to_string(kNow - kYear + 300'000) + ".json", doc(150, {150}), false,
       150, false},
      // Made earlier with the clock a month ahead.
      {"auto/auto-" + std::to_string(kNow + 30 * kDay) + ".json", doc(90, {90}), false, 90, true},
  };
  BackupFixture f;
  f.sign_in("admin");
  for (const auto& m : made) {
    // Listed names start with "auto/" for the automatic folder, but auto_dir() already is that
    // folder, so the five characters are cut off before the path is joined.
    std::filesystem::path file = m.name.starts_with("auto/") ? f.auto_dir() / m.name.substr(5)
                                                             : f.backups() / m.name;
    BackupFixture::put_file(file, "");
    ASSERT_OK(write_backup_file(file, m.text));
    if (m.old_sidecar) {
      // Takes the sale number out of a good sidecar and seals it again. The seal is then valid, as
      // the assertion below confirms, so the missing number is what must send the listing back to
      // the file.
      BackupSidecar old = *read_sidecar(file);
      old.summary.last_sale.reset();
      ASSERT_OK(write_sidecar(file, old, true));
      ASSERT_TRUE(read_sidecar(file)->sealed);
    }
  }
  // The present is fixed at kNow, so the future flag does not depend on the machine's date: the
  // file at kNow + 30 days is flagged and the others are not.
  Result<Json> got = list_backups(f.app, f.db, f.auth,
                                  {.now_ms = [] { return Result<uint64_t>(kNow); }});
  ASSERT_OK(got);
  // 150 (the later of two), 150, 120, 100, then 90 for all its date.
  const int want[] = {3, 2, 1, 0, 4};
  // The sizes are compared before the loop indexes the result, so a short list ends the test here
  // instead of being read past its end.
  ASSERT_EQ(std::size(made), got.value().size());
  for (size_t i = 0; i < std::size(want); ++i) {
    const Json& entry = got.value()[i];
    const auto& m = made[want[i]];
    EXPECT_EQ(m.name, entry["name"]) << "place " << i;
    EXPECT_EQ(m.want_last_sale, entry["lastSale"]) << m.name;
    EXPECT_EQ(m.want_future, entry["future"]) << m.name;
  }
  std::optional<BackupSidecar> refreshed = read_sidecar(f.auto_dir() / made[0].name.substr(5));
  ASSERT_TRUE(refreshed);
  EXPECT_TRUE(refreshed->sealed);
  EXPECT_EQ(std::optional<uint64_t>(100), refreshed->summary.last_sale)
      << "the sale number is kept for the next listing";
  EXPECT_TRUE(refreshed->sha256) << "the checksum stays";
}

TEST(ListBackups, TheExternalCopiesAreListedAndReadToo) {
  BackupFixture f;
  f.sign_in("admin");
  // The drive is an ordinary folder inside the fixture's own. The listing learns of it from
  // external-backup.json in the data folder and looks for the copies one folder below that path.
  std::filesystem::path drive = f.dir.path() / "pendrive";
  BackupFixture::put_file(f.data() / "external-backup.json",
                          canonical_text(Json{{"path", drive.string()}}));
  BackupFixture::put_file(drive / "PDV-Tarvo-backup" / "auto-1765800000000.json",
                          R"({"products":[],"sales":[]})");
  Result<Json> got = list_backups(f.app, f.db, f.auth);
  ASSERT_OK(got);
  ASSERT_EQ(1u, got.value().size());
  EXPECT_EQ("ext/auto-1765800000000.json", got.value()[0]["name"]);
  EXPECT_EQ(0, got.value()[0]["sales"]);
  // The name goes back exactly as the listing gave it: the "ext/" prefix is what leads read_backup
  // to the drive instead of to the shop's own folders.
  Result<Json> text = read_backup(f.app, f.db, f.auth, "ext/auto-1765800000000.json");
  ASSERT_OK(text);
  EXPECT_EQ(Json(R"({"products":[],"sales":[]})"), text.value());
  // The first name tries to climb out of the copies folder, the second names no file, the third
  // goes a folder deeper. All get the text for an invalid name, not one about a missing file.
  for (const char* name : {"ext/../external-backup.json", "ext/", "ext/a/b"}) {
    Result<Json> refused = read_backup(f.app, f.db, f.auth, name);
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_EQ("nome de arquivo inválido.", refused.error().text()) << name;
  }
}

// The folders of a shop after years: 2,000 backups, most small and sound,
// some damaged, some of older versions without a summary beside them or
// with one that is garbage or was edited, and things that are no backups.
TEST(ListBackups, TwoThousandFilesSomeDamagedSomeWithoutSummaries) {
  BackupFixture f;
  f.sign_in("admin");
  constexpr int kFiles = 2000;
  constexpr uint64_t kFirst = 1765000000000;
  std::filesystem::create_directories(f.auto_dir());
  // Seven ways to be no backup: cut off in mid-list, a Latin-1 byte, an empty file, 200,000 open
  // brackets, raw bytes, sales as an object, and an end right after a backslash. The brackets
  // would exhaust the stack of a reader that recursed once per level. The raw bytes start with a
  // zero, so their length is given explicitly.
  const std::string damaged[] = {
      R"({"products":[],"sales":[{"id":"a"},)",
      "caf\xe9 {\"sales\":[]}",
      "",
      R"({"sales":[)" + std::string(200000, '['),
      std::string("\0\x01\xff", 3) + std::string(5000, '\xfe'),
      R"({"sales":{"a":1}})",
      R"({"sales":["\)",
  };
  struct Want {
    std::optional<uint64_t> sales;
    std::filesystem::path file;
    // Whether the listing leaves a sealed summary beside it.
    bool summarized = true;
  };
  std::map<std::string, Want> want;
  for (int i = 0; i < kFiles; ++i) {
    uint64_t ts = kFirst + static_cast<uint64_t>(i) * 60000;
    // Three files in four are automatic and the rest manual, so the order has to hold across both
    // folders. Each file is one minute after the one before, and no two share a date.
    bool automatic = i % 4 != 0;
    std::filesystem::path file = automatic ? f.auto_dir() / auto_backup_name(ts)
                                           : f.backups() / manual_backup_name(ts);
    std::string name = (automatic ? "auto/" : "") + file.filename().string();
    // Files 3, 13, 23 and so on are damaged, and i / 10 picks the kind: file 13 takes damaged[1],
    // the Latin-1 text. They get no sidecar here, yet the listing must leave a sealed one with no
    // sale count.
    if (i % 10 == 3) {
      BackupFixture::put_file(file, damaged[(i / 10) % std::size(damaged)]);
      want[name] = {std::nullopt, file};
      continue;
    }
    uint64_t sales = i % 5;
    std::string text = R"({"products":[],"sales":[)";
    for (uint64_t s = 0; s < sales; ++s) text += (s ? ",{\"id\":\"s" : "{\"id\":\"s") + std::to_string(s) + "\"}";
    text += "]}";
    if (i % 10 == 7) {
      // Changed after its checksum was taken: listed, refused on restore.
      ASSERT_OK(write_backup_file(file, text));
      // Dropping the last character removes the closing brace, so the text is no longer whole and
      // its size no longer matches the sidecar. The sidecar with the checksum stays in place,
      // which is why the listing shows null sales and a restore is refused.
      BackupFixture::put_file(file, text.substr(0, text.size() - 1));
      want[name] = {std::nullopt, file, false};
      continue;
    }
    if (i % 3 == 0) {
      BackupFixture::put_file(file, text);
    } else {
      ASSERT_OK(write_backup_file(file, text));
    }
    // Runs after the backup is written, so it replaces a good sidecar or adds one where there was
    // none. Where i divides by both 7 and 11, as 154 does, the second form overwrites the first.
    if (i % 7 == 0) BackupFixture::put_file(sidecar_path(file), "lixo");
    if (i % 11 == 0) {
      // The size is right but there is no seal, so a matching size must not be enough: if this
      // summary were believed, 999 sales would be listed instead of 0 to 4.
      BackupFixture::put_file(sidecar_path(file),
                              canonical_text(Json{{"at", 1}, {"bytes", text.size()}, {"sales", 999}}));
    }
    want[name] = {sales, file};
  }
  // A folder, a link to nothing and a ".db" file. They are not entered in "want", and the count of
  // exactly 2,000 below fails if any of them is listed or stops the listing.
  std::filesystem::create_directories(f.backups() / "pasta.json");
  std::filesystem::create_symlink(f.backups() / "sumiu.json", f.backups() / "quebrado.json");
  BackupFixture::put_file(f.backups() / "banco-ilegivel-1.db", "SQLite");

  // The first round meets missing, garbage and edited summaries; the second finds those the first
  // one left. Both must give the same answers.
  for (int round = 1; round <= 2; ++round) {
    Result<Json> got = list_backups(f.app, f.db, f.auth);
    ASSERT_OK(got) << "round " << round;
    ASSERT_EQ(static_cast<size_t>(kFiles), got.value().size()) << "round " << round;
    // Starts at the highest value so that the first entry passes. The comparison can be strict
    // because the dates all differ, and dates decide because the sales here carry no numbers.
    uint64_t newer = UINT64_MAX;
    for (const Json& entry : got.value()) {
      std::string name = entry["name"].get<std::string>();
      auto w = want.find(name);
      ASSERT_NE(want.end(), w) << name;
      uint64_t at = entry["at"].get<uint64_t>();
      EXPECT_LT(at, newer) << name << ": newest first";
      newer = at;
      if (w->second.sales) {
        EXPECT_EQ(Json(*w->second.sales), entry["sales"]) << name << " round " << round;
      } else {
        EXPECT_TRUE(entry["sales"].is_null()) << name;
      }
    }
  }
  // The summaries the first listing made are kept, sealed: a later one
  // reads no backup again.
  for (const auto& [name, w] : want) {
    if (!w.summarized) continue;
    std::optional<BackupSidecar> kept = read_sidecar(w.file);
    ASSERT_TRUE(kept.has_value()) << name;
    EXPECT_TRUE(kept->sealed) << name;
  }
  // What a restore of a damaged one says.
  Result<Json> changed = read_backup(f.app, f.db, f.auth, "auto/" + auto_backup_name(kFirst + 7 * 60000));
  ASSERT_FALSE(changed.ok());
  EXPECT_TRUE(changed.error().text().starts_with("O backup auto/auto-")) << changed.error().text();
  // File 13 holds the Latin-1 text. It was written without a checksum, so what refuses it is its
  // encoding, with a text of its own.
  Result<Json> latin1 = read_backup(f.app, f.db, f.auth, "auto/" + auto_backup_name(kFirst + 13 * 60000));
  ASSERT_FALSE(latin1.ok());
  EXPECT_EQ(kNotUtf8Text, latin1.error().text());
}

// The list must belong to the root object and be closed. In the second case the three elements
// inside "a" are passed over and the root's two are counted, the comma in "s," not being a
// separator. A list cut short gives no count at all rather than a partial 2.
TEST(RootArrayLength, CountsOnlyTheRootMembersList) {
  struct {
    const char* text;
    std::optional<uint64_t> want;
  } cases[] = {
      {R"({"sales":[]})", 0},
      {R"({"a":{"sales":[1,2,3]},"sales":[{"x":[1,2]},"s,"]})", 2},
      {R"( { "products" : [ ] , "sales" : [ 1 , [2,3] , "\"]" ] } )", 3},
      {R"({"sales":{}})", std::nullopt},
      {R"({"products":[]})", std::nullopt},
      {R"([{"sales":[]}])", std::nullopt},
      {R"({"sales":[1,2)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, root_array_length(c.text, "sales")) << c.text;
}

// The last sale is the larger of the sale counter and the highest sale number, whichever comes
// first in the text: 12 against 3 gives 12, 40 against 12 gives 40. An empty sales list gives 0
// for both results. Without a complete sales list both are absent, even where a counter of 4 could
// be read.
TEST(CountBackup, TheHighestSaleNumberIsTheCounterOrAHigherSale) {
  struct {
    const char* text;
    std::optional<uint64_t> sales;
    std::optional<uint64_t> last_sale;
  } cases[] = {
      {R"({"counters":{"barcode":9,"sale":12},"sales":[{"number":3}]})", 1, 12},
      {R"({"sales":[{"id":"a","number":40},{"number":7}],"counters":{"sale":12}})", 2, 40},
      {R"({"sales":[{"number":5}]})", 1, 5},
      {R"( { "sales" : [ { "number" : 8 } , 3 ] , "counters" : { "sale" : 2 } } )", 2, 8},
      {R"({"sales":[],"counters":{}})", 0, 0},
      // Numbers that are no whole counts, or members of other objects, do not count.
      {R"({"sales":[{"number":12.5},{"number":-3},{"number":"70"},{"x":{"number":90}}]})", 4, 0},
      {R"({"a":{"sales":[{"number":99}]},"sales":[],"counters":{"sale":"9"}})", 0, 0},
      {R"({"counters":{"sale":4},"products":[]})", std::nullopt, std::nullopt},
      {R"({"sales":[{"number":5})", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    BackupCounts got = count_backup(c.text);
    EXPECT_EQ(c.sales, got.sales) << c.text;
    EXPECT_EQ(c.last_sale, got.last_sale) << c.text;
  }
}

TEST(ListBackups, CreatesTheMissingFolderAndGivesAnEmptyList) {
  BackupFixture f;
  f.store(kOneOperator);
  f.sign_in("admin");
  Result<Json> got = list_backups(f.app, f.db, f.auth);
  ASSERT_OK(got);
  EXPECT_EQ(Json::array(), got.value());
  EXPECT_TRUE(std::filesystem::is_directory(f.backups()));
  // The same call in the same fixture is now refused, so access is judged anew at each listing and
  // not remembered from the admin's.
  f.sign_in("gerente");
  Result<Json> refused = list_backups(f.app, f.db, f.auth);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ("Sem permissão para esta operação.", refused.error().text());
}

TEST(ReadBackup, RefusesPathTricks) {
  BackupFixture f;
  f.sign_in("admin");
  BackupFixture::put_file(f.data() / "x", "fora");
  // Backslashes are refused like slashes, although on a POSIX system they could be part of a file
  // name. The exact text matters: a "not found" error would mean that the name had got as far as
  // the file system.
  for (const char* name : {"", "auto/", "auto/..\\x", "../x", "a/b", "a\\b", "auto/../x",
                           "auto/a/b", "..", "auto/.."}) {
    Result<Json> got = read_backup(f.app, f.db, f.auth, name);
    ASSERT_FALSE(got.ok()) << name;
    EXPECT_EQ("nome de arquivo inválido.", got.error().text()) << name;
  }
}

// The content comes back as one text, spaces and all, without being parsed, so even "não é JSON"
// is a success. The ".db" file can be read here though the listing leaves it out. A bare name
// looks in the manual folder alone, which is why "auto-1.json" is not found. Bytes that are not
// UTF-8 are refused.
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
  f.store(kOneOperator);
  BackupFixture::put_file(f.auto_dir() / "auto-1.json", "{}");
  Result<Json> refused = read_backup(f.app, f.db, f.auth, "auto/auto-1.json");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ("Sessão expirada. Entre novamente.", refused.error().text());
  // Nobody signs in between the two reads. The broken store is the one thing that changes, so it
  // alone turns the refusal into a pass.
  f.break_store();
  Result<Json> got = read_backup(f.app, f.db, f.auth, "auto/auto-1.json");
  ASSERT_OK(got);
  EXPECT_EQ(Json("{}"), got.value());
}

}  // namespace
}  // namespace pdv
