// The sidecar of each backup: its summary for the listing and the checksum
// that restores and the copy check go by.
#include "backup/backup_sidecar.h"

#include <gtest/gtest.h>

#include <string>

#include "backup/backup_pick.h"
#include "backup/backup_read.h"
#include "backup/backup_retention.h"
#include "backup/backup_write.h"
#include "backup/ext_backup_copy.h"
#include "backup/ext_backup_fixture.h"
#include "backup/ext_backup_verify.h"

namespace pdv {
namespace {

using test::BackupFixture;
using test::ExtFixture;

constexpr uint64_t kT = 1'765'800'000'000;  // 2025-12-15 12:00 UTC

// A shop whose one sale was R$ 15,00.
const char kShop[] = R"({"products":[{"id":"p1","price":1500}],"sales":[{"id":"s1","total":1500}],)"
                     R"("settings":{},"users":[{"id":"u1","name":"Ana","role":"admin"}]})";

// The stored document, as the page would load it.
std::string stored(BackupFixture& f) {
  // Reads through the fixture's own connection. Tests compare this text before and after a refused
  // restore to show that the store was left alone.
  return f.db.with([](Connection& c) { return read_document(c); }).value();
}

// Changes one byte of "file" in place, as a failing disk does: "1500"
// becomes "9500" in the first sale.
void flip_sale_byte(const std::filesystem::path& file) {
  std::string text = read_whole_file(file).value();
  // Searches for the total because 1500 also stands in the product's price, which comes earlier.
  // The opening of "total": takes eight characters, so at + 8 is the digit 1. The length stays the
  // same, so a check of the size cannot notice the change; the checksum has to.
  size_t at = text.find("\"total\":1500");
  ASSERT_NE(std::string::npos, at);
  text[at + 8] = '9';
  // Writes the backup alone and leaves its sidecar as it was, so the old checksum now stands
  // beside changed content.
  ASSERT_OK(write_whole_file(file, text));
}

// Exports with the clock fixed at "ts", which makes the file name and the summary's date
// predictable. EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::filesystem::path exported(BackupFixture& f, uint64_t ts) {
  Result<Json> path = export_backup(f.app, f.db, f.auth, {.now_ms = [ts]() -> Result<uint64_t> {
                                      return ts;
                                    }});
  EXPECT_OK(path);
  return path.value().get<std::string>();
}

TEST(BackupSidecar, EveryBackupIsWrittenWithItsSummaryAndChecksum) {
  BackupFixture f;
  f.sign_in("admin");
  f.store(kShop);
  std::filesystem::path manual = exported(f, kT);
  // The automatic backup is made five milliseconds later, and the external copy is replaced by a
  // function that does nothing, so the test stays within the shop's own folders.
  Result<Json> automatic = write_auto_backup(f.app, f.db, f.auth, f.ext,
                                             {.now_ms = [] { return Result<uint64_t>(kT + 5); },
                                              .copy_external = [](const auto&) {}});
  ASSERT_OK(automatic);
  for (const std::filesystem::path& file :
       {manual, std::filesystem::path(automatic.value().get<std::string>())}) {
    std::string text = read_whole_file(file).value();
    std::optional<BackupSidecar> sidecar = read_sidecar(file);
    ASSERT_TRUE(sidecar) << file;
    // The checksum and size are compared with the bytes read back from disk, the same bytes a
    // later restore would check.
    EXPECT_EQ(sha256_hex(text), sidecar->sha256) << file;
    EXPECT_EQ(text.size(), sidecar->summary.bytes) << file;
    EXPECT_EQ(std::optional<uint64_t>(1), sidecar->summary.sales) << file;
  }
  EXPECT_EQ(kT, read_sidecar(manual)->summary.at);
  // The known answer of SHA-256, so the checksum is the standard one.
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", sha256_hex("abc"));
}

TEST(BackupSidecar, ListingGoesBySummariesAndGivesAFileWithoutOneItsSummaryOnce) {
  BackupFixture f;
  f.sign_in("admin");
  f.store(kShop);
  std::filesystem::path manual = exported(f, kT);
  // Copied in by hand, or written by an older version: no sidecar.
  const std::string old = R"({"products":[],"sales":[{"id":"a"},{"id":"b"},{"id":"c"}]})";
  // Dated before the exported backup. Neither file has sale numbers, so the dates put the export
  // first and this one second.
  std::filesystem::path legacy = f.auto_dir() / "auto-1765700000000.json";
  BackupFixture::put_file(legacy, old);

  Result<Json> got = list_backups(f.app, f.db, f.auth);
  ASSERT_OK(got);
  ASSERT_EQ(2u, got.value().size());
  const Json& first = got.value()[0];
  EXPECT_EQ("pdv-backup-1765800000000.json", first["name"]);
  EXPECT_EQ(std::filesystem::file_size(manual), first["bytes"]);
  EXPECT_EQ(1, first["sales"]);
  EXPECT_EQ(true, first["checksum"]);
  const Json& second = got.value()[1];
  // Compares the whole entry, so a member added to or dropped from the listing fails here.
  // "lastSale" is 0 because the sales have ids but no numbers, and "checksum" is false because the
  // file came without a sidecar.
  EXPECT_EQ((Json{{"name", "auto/auto-1765700000000.json"}, {"at", 1765700000000},
                  {"bytes", old.size()}, {"sales", 3}, {"lastSale", 0}, {"checksum", false},
                  {"future", false}}),
            second);
  std::optional<BackupSidecar> made = read_sidecar(legacy);
  ASSERT_TRUE(made) << "the summary is kept for the next listing";
  EXPECT_EQ(std::optional<uint64_t>(3), made->summary.sales);
  EXPECT_FALSE(made->sha256) << "a summary made later vouches for nothing";

  // The listing reads the summary, not the file: a summary that says 7
  // sales is shown as 7 while the size still matches.
  BackupSidecar said = *made;
  // The false count is written with a valid seal. That makes it a summary the listing accepts, and
  // seeing 7 rather than 3 proves that the file was not opened.
  said.summary.sales = 7;
  ASSERT_OK(write_sidecar(legacy, said, true));
  EXPECT_EQ(7, list_backups(f.app, f.db, f.auth).value()[1]["sales"]);
  // A file whose size no longer matches is read again.
  BackupFixture::put_file(legacy, R"({"products":[],"sales":[]})");
  EXPECT_EQ(0, list_backups(f.app, f.db, f.auth).value()[1]["sales"]);
}

// A sidecar edited by hand with its checksum left right was believed: a
// backup of one sale listed with 9,999, dated 2100, first in the list.
// The seal covers the summary with the checksum.
TEST(BackupSidecar, AnEditedSummaryIsNotBelieved) {
  BackupFixture f;
  f.sign_in("admin");
  f.store(kShop);
  std::filesystem::path manual = exported(f, kT);
  // Kept from before the forgeries, to build the second one and to check that each listing
  // preserves the original checksum.
  const std::string sha = read_sidecar(manual)->sha256.value();
  struct {
    const char* what;
    std::string text;
  } forged[] = {
      {"summary edited, seal kept",
       [&] {
         // Both forged texts are made before the loop starts, so this one is based on the sidecar
         // the export wrote and not on one a listing has already repaired.
         Json j = parse_json(read_whole_file(sidecar_path(manual)).value()).value();
         j["sales"] = 9999;
         j["at"] = uint64_t{4102444800000};
         return j.dump();
       }()},
      {"no seal", R"({"at":4102444800000,"bytes":)" +
                      std::to_string(std::filesystem::file_size(manual)) +
                      R"(,"sales":9999,"sha256":")" + sha + "\"}"},
  };
  for (const auto& c : forged) {
    // Replaces the whole sidecar while the backup stays intact. The size still matches in both
    // cases, so it is the seal that must give the forgery away.
    BackupFixture::put_file(sidecar_path(manual), c.text);
    EXPECT_FALSE(read_sidecar(manual)->sealed) << c.what;
    Result<Json> got = list_backups(f.app, f.db, f.auth);
    ASSERT_OK(got);
    ASSERT_EQ(1u, got.value().size());
    EXPECT_EQ(1, got.value()[0]["sales"]) << c.what;
    EXPECT_EQ(kT, got.value()[0]["at"]) << c.what;
    EXPECT_EQ(true, got.value()[0]["checksum"]) << c.what << ": the checksum is kept";
    std::optional<BackupSidecar> now = read_sidecar(manual);
    EXPECT_TRUE(now->sealed) << c.what << ": the summary the file holds is kept, sealed";
    EXPECT_EQ(sha, now->sha256) << c.what;
  }
}

// Both ways of loading a backup, by its listed name and through the file picker, must refuse it
// with the same text. The changed file is still well-formed JSON of the same size, so nothing but
// the checksum can tell.
TEST(BackupSidecar, AFlippedByteIsRefusedOnRestoreAndTheStoreIsUnchanged) {
  BackupFixture f;
  f.sign_in("admin");
  f.store(kShop);
  std::filesystem::path file = exported(f, kT);
  const std::string before = stored(f);
  flip_sale_byte(file);
  const std::string want =
      "O backup pdv-backup-1765800000000.json está danificado: o conteúdo não confere com a "
      "soma de verificação gravada junto com ele. Nada foi restaurado; escolha outro backup.";
  Result<Json> read = read_backup(f.app, f.db, f.auth, "pdv-backup-1765800000000.json");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(want, read.error().text());
  // Sets the file the picker will answer with, so pick_backup_file runs without a dialog.
  f.app.pick_answer = std::optional<std::filesystem::path>(file);
  Result<Json> picked = pick_backup_file(f.app, f.db, f.auth);
  ASSERT_FALSE(picked.ok());
  EXPECT_EQ(want, picked.error().text());
  EXPECT_EQ(before, stored(f));
  EXPECT_NE(std::string::npos, stored(f).find("\"total\":1500"));

  // A truncated file keeps its checksum through any listing, and stays refused.
  std::string text = read_whole_file(file).value();
  // Half the file changes its size, so the listing has to make a new summary. If that dropped the
  // checksum, the file would count as one that never had any, and such files are read without a
  // check.
  ASSERT_OK(write_whole_file(file, text.substr(0, text.size() / 2)));
  ASSERT_OK(list_backups(f.app, f.db, f.auth));
  ASSERT_TRUE(read_sidecar(file)->sha256);
  EXPECT_FALSE(read_backup(f.app, f.db, f.auth, "pdv-backup-1765800000000.json").ok());
}

// A missing checksum is no error: read_backup gives the text, and the picker adds "checksum":
// false so that its caller can tell the difference.
TEST(BackupSidecar, ABackupWithoutChecksumIsReadAndSaysSo) {
  BackupFixture f;
  f.sign_in("admin");
  const std::string text = R"({"products":[],"sales":[]})";
  BackupFixture::put_file(f.backups() / "de-outro-pc.json", text);
  Result<Json> read = read_backup(f.app, f.db, f.auth, "de-outro-pc.json");
  ASSERT_OK(read);
  EXPECT_EQ(Json(text), read.value());
  f.app.pick_answer = std::optional<std::filesystem::path>(f.backups() / "de-outro-pc.json");
  Result<Json> picked = pick_backup_file(f.app, f.db, f.auth);
  ASSERT_OK(picked);
  EXPECT_EQ((Json{{"checksum", false}, {"text", text}}), picked.value());
  // Listed once (a summary without checksum is kept), it still reads.
  ASSERT_OK(list_backups(f.app, f.db, f.auth));
  // The listing has by now left a sidecar that holds a summary but no checksum. It must be treated
  // like having no sidecar, not like a checksum that fails to match.
  EXPECT_OK(read_backup(f.app, f.db, f.auth, "de-outro-pc.json"));
}

TEST(BackupSidecar, RetentionDeletesTheSidecarWithItsBackup) {
  BackupFixture f;
  std::filesystem::create_directories(f.auto_dir());
  // One more than the rule keeps, a millisecond apart on one day. The newest of that day is
  // already among those kept, so the day rule saves nothing more and the file at kT goes.
  for (uint64_t i = 0; i < kKeepNewest + 1; ++i) {
    ASSERT_OK(write_backup_file(f.auto_dir() / auto_backup_name(kT + i), "{}"));
  }
  prune_auto_backups(f.auto_dir());
  std::filesystem::path oldest = f.auto_dir() / auto_backup_name(kT);
  EXPECT_FALSE(std::filesystem::exists(oldest));
  EXPECT_FALSE(std::filesystem::exists(sidecar_path(oldest)));
  // Each backup that stays accounts for two names, itself and its sidecar; a sidecar left behind
  // would make the number odd.
  EXPECT_EQ(2 * kKeepNewest, BackupFixture::names_in(f.auto_dir()).size());
}

TEST(BackupSidecar, TheExternalCopyCarriesItAndVerifyingChecksIt) {
  ExtFixture f;
  f.configure();
  std::filesystem::path file = f.auto_dir() / auto_backup_name(kT);
  ASSERT_OK(write_backup_file(file, kShop));
  ASSERT_OK(copy_to_external_folder(f.drive(), file));
  std::filesystem::path copy = f.copies() / file.filename();
  // The sidecar is copied byte for byte, so its checksum and seal go along unchanged.
  EXPECT_EQ(read_whole_file(sidecar_path(file)).value(),
            read_whole_file(sidecar_path(copy)).value());
  Result<Json> verified = external_backup_verify(f.app, f.auth);
  ASSERT_OK(verified);
  EXPECT_EQ(true, verified.value()["checksum"]);

  // Only the copy is damaged and the original stays whole, so the refusal shows that verifying
  // reads the file on the drive.
  flip_sale_byte(copy);
  Result<Json> damaged = external_backup_verify(f.app, f.auth);
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ("O backup auto-1765800000000.json está danificado: o conteúdo não confere com a "
            "soma de verificação gravada junto com ele. Não use esta cópia para restaurar.",
            damaged.error().text());

  // The content is put right again but its sidecar is gone, so verifying succeeds and reports that
  // no checksum was compared.
  std::filesystem::remove(sidecar_path(copy));
  ASSERT_OK(write_whole_file(copy, kShop));
  Result<Json> unchecked = external_backup_verify(f.app, f.auth);
  ASSERT_OK(unchecked);
  EXPECT_EQ(false, unchecked.value()["checksum"]) << "a copy without one is summed up all the same";
}

TEST(BackupSidecar, AnEarlierSidecarOfTheSameNameNeverVouchesForANewFile) {
  BackupFixture f;
  std::filesystem::path file = f.backups() / "pdv-backup-1.json";
  std::filesystem::create_directories(f.backups());
  ASSERT_OK(write_backup_file(file, "{\"a\":1}"));
  // The sidecar's folder entry cannot be written (a folder stands in its
  // place after the first is removed): the backup is written all the same.
  std::filesystem::remove(sidecar_path(file));
  // A folder now holds the sidecar's ".tmp" name, which blocks the writing of a new sidecar.
  // write_backup_file must still report success, as the backup itself is on disk.
  std::filesystem::create_directories(sidecar_path(file).string() + ".tmp");
  ASSERT_OK(write_backup_file(file, "{\"a\":2}"));
  EXPECT_EQ("{\"a\":2}", read_whole_file(file).value());
  EXPECT_FALSE(read_sidecar(file));
  // Both texts have seven characters, so a leftover sidecar would match by size and fail by
  // checksum. The expected answer is kNoChecksum, which is a successful result and not an error.
  Result<BackupCheck> check = check_backup_text(file, "{\"a\":2}", "x");
  ASSERT_OK(check);
  EXPECT_EQ(BackupCheck::kNoChecksum, check.value());
}

}  // namespace
}  // namespace pdv
