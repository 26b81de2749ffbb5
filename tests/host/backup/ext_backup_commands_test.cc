// The commands that show, choose and clear the external backup folder.
#include "backup/ext_backup_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "backup/ext_backup_config.h"
#include "backup/ext_backup_fixture.h"
#include "backup/ext_backup_verify.h"

namespace pdv {
namespace {

using test::BackupFixture;
using test::ExtFixture;
using test::kExtT;

// The two refusals stay apart: this one is for nobody signed in, the next for a signed-in user
// whose role is not enough.
constexpr char kNoSession[] = "Sessão expirada. Entre novamente.";
constexpr char kDenied[] = "Sem permissão para esta operação.";

// Detection that sees only a home folder inside the fixture.
CloudSources home_only(const std::filesystem::path& home) {
  // With no mount roots and no program reported as running, the cloud folders of the machine that
  // runs the tests cannot change a result. The lambda holds its own copy of the home path, so the
  // argument may go away first.
  return {.env = [home](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "HOME") return home.string();
            return std::nullopt;
          },
          .mount_roots = std::vector<std::filesystem::path>{},
          .running = [](const std::string&) { return false; }};
}

// Runs six commands under four sessions. An operator is refused everywhere, a manager may look,
// detect and verify, and clearing or choosing a folder takes an administrator.
TEST(ExternalBackupCommands, EachCommandChecksItsRoles) {
  struct {
    const char* role;  // nullptr: no session
    // The first flag covers clear, pick and use_cloud, the second get, detect and verify.
    bool admin_only_ok, manager_ok;
    const char* refusal;
  } cases[] = {{nullptr, false, false, kNoSession},
               {"operador", false, false, kDenied},
               {"gerente", false, true, kDenied},
               {"admin", true, true, ""}};
  for (const auto& c : cases) {
    ExtFixture f;
    // An empty answer stands for a cancelled dialog, so an allowed pick ends without setting a
    // folder.
    f.app.folder_answer = std::optional<std::filesystem::path>();
    if (c.role) {
      set_session(f.auth, SessionUser{"u1", "Ana", c.role});
    } else {
      // The fixture signs in an administrator when it is built, so the case without a session has
      // to sign out explicitly.
      set_session(f.auth, std::nullopt);
    }
    // The commands run here, while the array is filled, and check() only looks at the stored
    // results. The cloud kind "x" matches nothing, so even an administrator gets an error from
    // use_cloud, though not a refusal of the role.
    const std::pair<const char*, Result<Json>> admin_only[] = {
        {"clear", external_backup_clear(f.app, f.auth, f.ext)},
        {"pick", external_backup_pick(f.app, f.auth, f.ext)},
        {"use_cloud",
         external_backup_use_cloud(f.app, f.auth, f.ext,
                                   {.kind = "x", .path = "", .sources = home_only(f.drive())})},
    };
    const std::pair<const char*, Result<Json>> managers[] = {
        {"get", external_backup_get(f.app, f.auth, f.ext)},
        {"detect", cloud_folders_detect(f.auth, home_only(f.drive()))},
        {"verify", external_backup_verify(f.app, f.auth)},
    };
    auto check = [&](const auto& results, bool allowed) {
      for (const auto& [name, r] : results) {
        if (allowed) {
          // Being allowed does not mean succeeding: verify has no folder to read in this fixture.
          // Any result passes except the refusal text of the role. Printing c.role needs no null
          // check, as the row without a session has both flags false.
          EXPECT_TRUE(r.ok() || r.error().text() != c.refusal) << c.role << " " << name;
        } else {
          // A failed ASSERT leaves only this lambda, so the second group is still checked.
          ASSERT_FALSE(r.ok()) << name;
          EXPECT_EQ(c.refusal, r.error().text()) << (c.role ? c.role : "-") << " " << name;
        }
      }
    };
    check(admin_only, c.admin_only_ok);
    check(managers, c.manager_ok);
  }
}

// Takes one fixture through the states in turn: no folder, a folder without copies, one copy, the
// drive gone, and no data folder. Each step builds on the one before, so their order matters.
TEST(ExternalBackupGet, ShowsTheFolderItsNewestCopyAndWhetherItIsThere) {
  ExtFixture f;
  Result<Json> got = external_backup_get(f.app, f.auth, f.ext);
  ASSERT_OK(got);
  EXPECT_EQ(R"({"folderOk":false,"lastError":null,"lastFileAt":null,"lastOkAt":null,"path":null})",
            canonical_text(got.value()));

  // Writes the setting file directly and so skips what picking a folder does; the sub-folder for
  // the copies does not exist yet.
  f.configure();
  got = external_backup_get(f.app, f.auth, f.ext);
  EXPECT_EQ(f.drive().string(), got.value()["path"]);
  EXPECT_TRUE(got.value()["lastFileAt"].is_null()) << "no copy yet";
  EXPECT_EQ(true, got.value()["folderOk"]);

  BackupFixture::put_file(f.copies() / "auto-1.json", "{}");
  // lastFileAt comes from the file's modification time, not from its name. The name says 1, the
  // file time is set to kExtT + 123, and 1765800000123 is what the command must show.
  std::filesystem::last_write_time(
      f.copies() / "auto-1.json",
      std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::milliseconds>(
          std::chrono::milliseconds(kExtT + 123))));
  // The old failure is recorded in the state, apart from the files, so the reply joins both
  // sources.
  record_ext_backup_result(f.ext, Error::Internal("falha antiga"), f.clock);
  got = external_backup_get(f.app, f.auth, f.ext);
  EXPECT_EQ(kExtT + 123, got.value()["lastFileAt"]);
  EXPECT_EQ("falha antiga", got.value()["lastError"]);

  std::filesystem::remove_all(f.drive());
  got = external_backup_get(f.app, f.auth, f.ext);
  EXPECT_EQ(f.drive().string(), got.value()["path"]) << "a pulled drive stays configured";
  EXPECT_EQ(false, got.value()["folderOk"]);
  // With the drive gone no copy can be looked at, so the time goes back to null although the
  // setting remains.
  EXPECT_TRUE(got.value()["lastFileAt"].is_null());

  f.app.data_.reset();
  got = external_backup_get(f.app, f.auth, f.ext);
  ASSERT_OK(got);
  EXPECT_TRUE(got.value()["path"].is_null()) << "an unknown data folder reads as no folder";
}

// The second pass finds no setting file and must still succeed with null. Clearing removes the
// setting and the recorded status but never touches the copies on the drive.
TEST(ExternalBackupClear, ForgetsTheFolderKeepsTheCopiesAndCanRunTwice) {
  ExtFixture f;
  f.configure();
  BackupFixture::put_file(f.copies() / "auto-1.json", "{}");
  record_ext_backup_result(f.ext, Status::Ok(), f.clock);
  for (int i = 0; i < 2; ++i) {
    Result<Json> got = external_backup_clear(f.app, f.auth, f.ext);
    ASSERT_OK(got);
    EXPECT_TRUE(got.value().is_null());
  }
  EXPECT_FALSE(std::filesystem::exists(f.data() / "external-backup.json"));
  EXPECT_FALSE(f.status().last_ok_at.has_value());
  EXPECT_TRUE(std::filesystem::exists(f.copies() / "auto-1.json"));
}

// A cancelled dialog comes first and must leave no setting. Then a real choice stores the folder
// and copies one backup at once, without waiting for the next automatic one.
TEST(ExternalBackupPick, SetsTheChosenFolderAndCopiesTheNewestBackup) {
  ExtFixture f;
  Result<Json> got = external_backup_pick(f.app, f.auth, f.ext);
  ASSERT_OK(got);
  EXPECT_TRUE(got.value().is_null()) << "cancelled";
  EXPECT_FALSE(std::filesystem::exists(f.data() / "external-backup.json"));
  EXPECT_EQ(std::vector<std::string>{"Escolha a pasta (pendrive, HD externo ou nuvem) para a "
                                     "cópia de segurança"},
            f.app.folder_titles);

  // Three backups to choose from. The highest time in a name belongs to the one ten years ahead of
  // the clock, so taking the plain maximum would copy the wrong file; the one at kExtT has to win.
  f.put_auto(kExtT - 1);
  f.put_auto(kExtT, "newest");
  f.put_auto(kExtT + 3650 * 86'400'000ull, "written while the clock stood ten years ahead");
  // Leaves a failure behind, so that the empty last_error at the end shows that the new copy
  // replaced it.
  record_ext_backup_result(f.ext, Error::Internal("falha antiga"), f.clock);
  f.app.folder_answer = std::optional<std::filesystem::path>(f.drive());
  f.now = kExtT + 5;
  got = external_backup_pick(f.app, f.auth, f.ext, {.now_ms = f.clock});
  ASSERT_OK(got);
  EXPECT_EQ(f.drive().string(), got.value());
  EXPECT_EQ(f.drive().string(), read_external_backup_config(f.app)->string());
  EXPECT_EQ(std::vector<std::string>{"PDV-Tarvo-backup"}, BackupFixture::names_in(f.drive()))
      << "the write test leaves nothing behind";
  EXPECT_EQ(std::vector<std::string>{"auto-1765800000000.json"},
            BackupFixture::names_in(f.copies()));
  // The time of the copy is read from the clock, kExtT + 5, and not from the backup's name, which
  // says kExtT.
  EXPECT_EQ(static_cast<int64_t>(kExtT + 5), f.status().last_ok_at);
  EXPECT_FALSE(f.status().last_error.has_value());
}

// With nothing to copy, choosing a folder still succeeds. The old failure goes, no success is
// claimed, and the sub-folder is not created either.
TEST(ExternalBackupPick, AFolderSetBeforeAnyBackupWaitsForTheNextOne) {
  ExtFixture f;
  record_ext_backup_result(f.ext, Error::Internal("falha antiga"), f.clock);
  f.app.folder_answer = std::optional<std::filesystem::path>(f.drive());
  ASSERT_OK(external_backup_pick(f.app, f.auth, f.ext));
  EXPECT_FALSE(f.status().last_ok_at.has_value());
  EXPECT_FALSE(f.status().last_error.has_value()) << "setting a folder empties the status";
  EXPECT_FALSE(std::filesystem::exists(f.copies()));
}

// The folder is tried before the setting is stored, so a failed choice leaves the earlier one in
// force.
TEST(ExternalBackupPick, AFolderThatCannotBeWrittenChangesNothing) {
  ExtFixture f;
  f.configure();
  f.app.folder_answer = std::optional<std::filesystem::path>(f.dir.path() / "sumiu");
  Result<Json> got = external_backup_pick(f.app, f.auth, f.ext);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ("Não foi possível gravar nessa pasta: arquivo ou pasta não encontrado (erro do sistema 2)",
            got.error().text());
  EXPECT_EQ(f.drive().string(), read_external_backup_config(f.app)->string());

  // An error from the dialog itself is passed on with its text unchanged, unlike a cancelled
  // dialog, which gives null.
  f.app.folder_answer = Error::Internal("Operação indisponível sem janela.");
  got = external_backup_pick(f.app, f.auth, f.ext);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ("Operação indisponível sem janela.", got.error().text());
}

// The path is trimmed and compared without regard to case, but nothing else is forgiven: a
// trailing slash misses, and so does a kind that is spelled "Dropbox" or belongs to another
// service.
TEST(ExternalBackupUseCloud, SetsOnlyAFolderThatDetectionFound) {
  ExtFixture f;
  std::filesystem::path home = f.dir.path() / "home";
  std::filesystem::create_directories(home / "Dropbox");
  std::string found = (home / "Dropbox").string();
  std::string other_case = (home / "dropbox").string();
  struct {
    const char* kind;
    std::string path;
    bool ok;
  } cases[] = {
      {"dropbox", "  " + other_case + "\t", true},
      {"dropbox", found, true},
      {"dropbox", found + "/", false},
      {"gdrive", found, false},
      {"Dropbox", found, false},
  };
  for (const auto& c : cases) {
    Result<Json> got = external_backup_use_cloud(
        f.app, f.auth, f.ext, {.kind = c.kind, .path = c.path, .sources = home_only(home)});
    if (!c.ok) {
      ASSERT_FALSE(got.ok()) << c.path;
      EXPECT_EQ(kCloudFolderNotFound, got.error().text()) << c.path;
      continue;
    }
    ASSERT_OK(got) << c.path;
    EXPECT_EQ(found, got.value()) << "the detected spelling, not the argument";
    EXPECT_EQ(found, read_external_backup_config(f.app)->string());
  }
}

}  // namespace
}  // namespace pdv
