// The copy of a backup file to the external folder, and the hook the
// automatic backup calls.
#include "backup/ext_backup_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backup/backup_write.h"
#include "backup/ext_backup_fixture.h"
#include "store/database.h"
#include "store/db_state.h"

namespace pdv {
namespace {

using test::BackupFixture;
using test::ExtFixture;
using test::kExtT;

// One day in milliseconds, the unit of the times in backup names.
constexpr uint64_t kDay = 86'400'000;

// The name alone decides whether a copy is needed; contents are not compared.
TEST(CopyToExternalFolder, CopiesUnderTheSameNameAndSkipsACopyAlreadyThere) {
  ExtFixture f;
  std::filesystem::path src = f.put_auto(kExtT, R"({"products":[]})");
  ASSERT_OK(copy_to_external_folder(f.drive(), src));
  EXPECT_EQ(std::vector<std::string>{"auto-1765800000000.json"},
            BackupFixture::names_in(f.copies()));
  EXPECT_EQ(R"({"products":[]})", test::file_text(f.copies() / src.filename()));

  // The source now differs from its copy, so copying again would show. The call must succeed and
  // leave the first text in place.
  BackupFixture::put_file(src, "changed");
  ASSERT_OK(copy_to_external_folder(f.drive(), src));
  EXPECT_EQ(R"({"products":[]})", test::file_text(f.copies() / src.filename()))
      << "a file already carrying the final name is complete; it is not copied again";
}

// A copy is written under the final name plus ".tmp" and renamed when complete, so a torn file
// never carries the final name. A leftover from an earlier attempt must not block the next one.
TEST(CopyToExternalFolder, ALeftOverTemporaryFileIsOverwrittenAndRenamed) {
  ExtFixture f;
  std::filesystem::path src = f.put_auto(kExtT, "whole backup");
  BackupFixture::put_file(f.copies() / "auto-1765800000000.json.tmp", "torn");
  ASSERT_OK(copy_to_external_folder(f.drive(), src));
  EXPECT_EQ(std::vector<std::string>{"auto-1765800000000.json"},
            BackupFixture::names_in(f.copies()));
  EXPECT_EQ("whole backup", test::file_text(f.copies() / "auto-1765800000000.json"));
}

TEST(CopyToExternalFolder, OwnLeftoversGoWhenTheFolderIsNextWritten) {
  // Copies cut off by a pulled pen drive, and files of other programs.
  ExtFixture f;
  // Own leftovers are told by the whole shape of the name. "auto-save.tmp" has the prefix and the
  // suffix of an automatic backup's temporary file and must still stay, because deleting it would
  // destroy another program's data.
  const char* own[] = {"auto-1765700000000.json.tmp", "pre-update-0.2.13-1765.json.tmp"};
  const char* others[] = {"~$planilha.xlsx.tmp", "auto-save.tmp", ".dropbox.tmp", "notas.tmp"};
  for (const char* name : own) BackupFixture::put_file(f.copies() / name, "torn");
  for (const char* name : others) BackupFixture::put_file(f.copies() / name, "theirs");
  ASSERT_OK(copy_to_external_folder(f.drive(), f.put_auto(kExtT), f.clock));
  std::vector<std::string> want(std::begin(others), std::end(others));
  want.push_back("auto-1765800000000.json");
  // The expected names are sorted to match the order in which names_in lists them.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, BackupFixture::names_in(f.copies()));
  for (const char* name : others) EXPECT_EQ("theirs", test::file_text(f.copies() / name)) << name;
}

TEST(CopyToExternalFolder, APulledDriveFailsAndNothingIsCreatedInItsPlace) {
  ExtFixture f;
  std::filesystem::path src = f.put_auto(kExtT);
  // Removes the external folder itself, not just the sub-folder. Creating all missing parents
  // would hide the loss of the drive.
  std::filesystem::remove_all(f.drive());
  Status s = copy_to_external_folder(f.drive(), src);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(
      "pasta indisponível (" + f.drive().string() + "): arquivo ou pasta não encontrado (erro do sistema 2)",
      s.error().text());
  EXPECT_FALSE(std::filesystem::exists(f.drive()))
      << "the mount point is not re-created on the computer's own disk";

  // A plain file at the folder's path is refused as unavailable too. Only the start of the message
  // is compared here.
  BackupFixture::put_file(f.drive(), "a file, not a folder");
  s = copy_to_external_folder(f.drive(), src);
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().text().starts_with("pasta indisponível (")) << s.error().text();
}

TEST(CopyToExternalFolder, AnUnreadableSourceOrANamelessPathFails) {
  ExtFixture f;
  // This backup was never written, so the drive is fine and the failure comes from the source. The
  // message therefore names the copy folder and not an unavailable drive.
  Status s = copy_to_external_folder(f.drive(), f.auto_dir() / "auto-1.json");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(
      "falha ao copiar para " + f.copies().string() + ": arquivo ou pasta não encontrado (erro do sistema 2)",
      s.error().text());
  EXPECT_EQ(std::vector<std::string>{}, BackupFixture::names_in(f.copies()))
      << "no final name and no temporary file";

  // The root path has no file name, so there is nothing to call the copy.
  s = copy_to_external_folder(f.drive(), std::filesystem::path("/"));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ("nome de backup inválido", s.error().text());
}

TEST(CopyToExternalFolder, PrunesTheCopiesByTheRetentionRuleOnly) {
  ExtFixture f;
  // Eleven copies on one day plus files the rule does not own.
  for (uint64_t i = 0; i < 11; ++i) {
    // kExtT less 60 days is 1760616000000, so these names end in 000 to 010, one millisecond apart
    // and all on the same day.
    BackupFixture::put_file(f.copies() / auto_backup_name(kExtT - 60 * kDay + i), "{}");
  }
  for (const char* other : {"pre-update-0.2.13-1.json", ".sync-cliente.tmp", "notas.txt"}) {
    BackupFixture::put_file(f.copies() / other, "x");
  }
  // The stopped clock is passed in so that the ages, and with them the files pruned, do not depend
  // on the day the test runs.
  ASSERT_OK(copy_to_external_folder(f.drive(), f.put_auto(kExtT), f.clock));
  std::vector<std::string> names = BackupFixture::names_in(f.copies());
  // Eleven old copies, three other files and the new copy make 15. The two oldest automatic ones
  // go, which leaves 13: the new one, those ending in 002 to 010, and the three the rule does not
  // own.
  EXPECT_EQ(13u, names.size());
  for (const char* gone : {"auto-1760616000000.json", "auto-1760616000001.json"}) {
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), gone)) << gone;
  }
  for (const char* kept : {"auto-1765800000000.json", "auto-1760616000010.json",
                           "pre-update-0.2.13-1.json", ".sync-cliente.tmp", "notas.txt"}) {
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), kept)) << kept;
  }
}

// The outcome is read from the status. The steps share one fixture and follow a drive that is not
// configured, then present, pulled and back again.
TEST(CopyToExternalIfConfigured, RecordsEachOutcomeOnlyWhenAFolderIsSet) {
  ExtFixture f;
  std::filesystem::path src = f.put_auto(kExtT);
  copy_to_external_if_configured(f.app, f.ext, src, f.clock);
  EXPECT_FALSE(f.status().last_ok_at.has_value());
  EXPECT_FALSE(std::filesystem::exists(f.copies())) << "no folder configured, nothing copied";

  // From here on a folder is set, so each call must leave a trace in the status.
  f.configure();
  copy_to_external_if_configured(f.app, f.ext, src, f.clock);
  EXPECT_EQ(static_cast<int64_t>(kExtT), f.status().last_ok_at);
  EXPECT_FALSE(f.status().last_error.has_value());

  std::filesystem::remove_all(f.drive());
  f.now += 60'000;
  // The backup gets a new name from the moved clock, so it cannot count as already copied. The
  // failure fills last_error but keeps the time of the last good copy, kExtT.
  copy_to_external_if_configured(f.app, f.ext, f.put_auto(f.now), f.clock);
  EXPECT_EQ(static_cast<int64_t>(kExtT), f.status().last_ok_at) << "kept from the last success";
  ASSERT_TRUE(f.status().last_error.has_value());
  EXPECT_TRUE(f.status().last_error->starts_with("pasta indisponível (")) << *f.status().last_error;

  std::filesystem::create_directories(f.drive());
  f.now += 60'000;
  copy_to_external_if_configured(f.app, f.ext, f.put_auto(f.now), f.clock);
  // The clock has moved twice by 60'000, so the time is now kExtT + 120'000, and the success
  // removes the earlier error.
  EXPECT_EQ(static_cast<int64_t>(f.now), f.status().last_ok_at) << "the drive is back";
  EXPECT_FALSE(f.status().last_error.has_value());
}

// The automatic backup through the real hook: an unchanged document is not
// copied again, yet the copy counts as done now.
TEST(CopyToExternalIfConfigured, AnUnchangedAutomaticBackupMovesTheLastCopyTime) {
  BackupFixture b;
  // An operator may not choose the folder, but the automatic backup made in that session must
  // still reach it.
  b.sign_in("operador");
  b.put_file(b.data() / "external-backup.json",
             canonical_text(Json{{"path", (b.dir.path() / "drive").string()}}));
  std::filesystem::create_directories(b.dir.path() / "drive");
  uint64_t now = kExtT;
  b.store(R"({"products":[],"sales":[],"settings":{}})");
  // The clock reads the local variable by reference, so moving "now" below also moves the time the
  // second backup sees.
  AutoBackupRequest req{.now_ms = [&now]() -> Result<uint64_t> { return now; }};
  Result<Json> first = write_auto_backup(b.app, b.db, b.auth, b.ext, req);
  ASSERT_OK(first);
  now += 60'000;
  Result<Json> second = write_auto_backup(b.app, b.db, b.auth, b.ext, req);
  ASSERT_OK(second);
  // The same path comes back because the document has not changed; no second backup was written.
  EXPECT_EQ(first.value(), second.value());
  // The ".meta" file beside the backup is copied along with it. Two names in all show that the
  // second run added nothing.
  EXPECT_EQ((std::vector<std::string>{"auto-1765800000000.json", "auto-1765800000000.json.meta"}),
            BackupFixture::names_in(b.dir.path() / "drive" / "PDV-Tarvo-backup"));
  // The time has moved on to kExtT + 60'000 although the file's name still says kExtT. Without
  // this an unchanged shop would look as if its copies had stopped.
  EXPECT_EQ(static_cast<int64_t>(now), ext_backup_status(b.ext).last_ok_at);
}

}  // namespace
}  // namespace pdv
