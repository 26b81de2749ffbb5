// The external backup commands through pdv-cmd, as the page calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/pdv_cmd_driver.h"
#include "util/files.h"

namespace pdv {
namespace {

using test::call;
using test::err;
using test::ok;
using test::PdvCmdDriver;

// The shop as the administrator "admin" saves it, the product at "price".
std::string shop(const std::string& admin, int price) {
  return canonical_text(Json{{"products", Json::array({{{"id", "p1"}, {"price", price}}})},
                             {"sales", Json::array()},
                             {"settings", Json::object()},
                             {"users", Json::array({{{"id", admin}, {"name", "Dona"}, {"role", "admin"}}})}});
}

// Drives the commands with an administrator already created and a folder standing for the pen
// drive. Building it runs bootstrap_admin once and keeps the id from the reply, because every
// later login needs it.
struct ExtCmd : PdvCmdDriver {
  std::string admin;
  std::filesystem::path drive = home.path() / "pendrive";

  ExtCmd() {
    // HOME must be set before the first run. Cloud detection looks below it, so a test plants its
    // cloud folder under "casa" and the real home folder stays out of the result.
    env["HOME"] = (home.path() / "casa").string();
    std::vector<std::string> got =
        run({call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}})});
    admin = value(got[0])["id"].get<std::string>();
    std::filesystem::create_directories(drive);
  }

  // Puts a login in front of the lines, since each run starts without a session, and drops the
  // login's reply. So got[0] answers the caller's first line, not the login.
  std::vector<std::string> as_admin(std::vector<std::string> lines) {
    lines.insert(lines.begin(), call("login", {{"userId", admin}, {"pin", "111111"}}));
    std::vector<std::string> got = run(lines);
    got.erase(got.begin());
    return got;
  }
};

TEST(ExternalBackupCmd, EveryNewAutomaticBackupReachesTheConfiguredFolder) {
  ExtCmd cmd;
  std::vector<std::string> got = cmd.as_admin({
      call("external_backup_get"),
      call("external_backup_pick"),
      call("external_backup_verify"),
  });
  // With no folder set the command still succeeds: each field is null and folderOk is false.
  EXPECT_EQ(ok(Json{{"folderOk", false},
                    {"lastError", nullptr},
                    {"lastFileAt", nullptr},
                    {"lastOkAt", nullptr},
                    {"path", nullptr}}),
            got[0]);
  // pdv-cmd has no window to show the folder dialog in, so the setting file is written by hand
  // below.
  EXPECT_EQ(err("Operação indisponível sem janela."), got[1]);
  EXPECT_EQ(err("A cópia externa não está configurada."), got[2]);

  // What the folder dialog would have stored.
  ASSERT_TRUE(write_whole_file(cmd.db_path().parent_path() / "external-backup.json",
                               canonical_text(Json{{"path", cmd.drive.string()}}))
                  .ok());
  got = cmd.as_admin({
      call("save_db", {{"json", shop(cmd.admin, 500)}}),
      call("write_auto_backup"),
      call("external_backup_get"),
      call("external_backup_verify"),
  });
  // Drops the save_db reply, which leaves got[0] for the backup, got[1] for the status and got[2]
  // for the check.
  got.erase(got.begin());
  // write_auto_backup answers with the path of the file. Only its name matters here, because the
  // copy on the drive carries the same one.
  std::string name =
      std::filesystem::path(PdvCmdDriver::value(got[0]).get<std::string>()).filename();
  EXPECT_TRUE(std::filesystem::exists(cmd.drive / "PDV-Tarvo-backup" / name)) << name;
  Json status = PdvCmdDriver::value(got[1]);
  EXPECT_EQ(cmd.drive.string(), status["path"]);
  EXPECT_TRUE(status["lastOkAt"].is_number()) << got[1];
  EXPECT_TRUE(status["lastFileAt"].is_number()) << got[1];
  EXPECT_EQ(true, status["folderOk"]);
  Json summary = PdvCmdDriver::value(got[2]);
  EXPECT_EQ(name, summary["file"]) << got[2];
  EXPECT_EQ(1, summary["products"]);

  std::filesystem::remove_all(cmd.drive);
  // A few minutes go by: the next automatic backup is due.
  std::filesystem::path auto_dir = cmd.db_path().parent_path() / "backups" / "auto";
  // Takes the time out of the name: "auto-" and ".json" are five characters each, so of the 23 in
  // "auto-1765800000000.json" the 13 from position 5 are kept.
  uint64_t ts = std::stoull(name.substr(5, name.size() - 10));
  // Moves the time in the name back by 300'000 ms, five minutes, so that the test need not wait
  // for the next backup to be due.
  std::filesystem::rename(auto_dir / name, auto_dir / ("auto-" + std::to_string(ts - 300'000) + ".json"));
  got = cmd.as_admin({
      call("save_db", {{"json", shop(cmd.admin, 600)}}),
      call("write_auto_backup"),
      call("external_backup_get"),
      call("external_backup_clear"),
      call("external_backup_get"),
  });
  got.erase(got.begin());
  EXPECT_TRUE(PdvCmdDriver::value(got[0]).is_string()) << "the pulled drive fails only the copy";
  status = PdvCmdDriver::value(got[1]);
  // The error names the configured folder, and the setting outlives the missing drive until
  // external_backup_clear removes it.
  EXPECT_EQ(
      "pasta indisponível (" + cmd.drive.string() + "): arquivo ou pasta não encontrado (erro do sistema 2)",
      status["lastError"]);
  EXPECT_EQ(false, status["folderOk"]);
  EXPECT_EQ(ok(nullptr), got[2]);
  EXPECT_TRUE(PdvCmdDriver::value(got[3])["path"].is_null());
}

TEST(ExternalBackupCmd, CloudFoldersAreFoundAndOnlyThoseCanBeUsed) {
  ExtCmd cmd;
  std::filesystem::path dropbox = cmd.home.path() / "casa" / "Dropbox";
  std::filesystem::create_directories(dropbox);
  std::vector<std::string> got = cmd.as_admin({
      call("cloud_folders_detect"),
      call("external_backup_use_cloud", {{"kind", "dropbox"}, {"path", cmd.drive.string()}}),
      call("external_backup_use_cloud", {{"kind", "dropbox"}, {"path", dropbox.string()}}),
  });
  EXPECT_EQ(ok(Json::array({Json{{"kind", "dropbox"},
                                 {"label", "Dropbox"},
                                 {"path", dropbox.string()},
                                 {"running", false}}})),
            got[0]);
  // The pen drive folder exists, so this refusal comes from its absence in the detected list, not
  // from a failed write.
  EXPECT_EQ(err("Essa pasta de nuvem não foi encontrada neste computador."), got[1]);
  EXPECT_EQ(ok(dropbox.string()), got[2]);
  // Asynchronous commands answer in order but run side by side: the
  // setting is read back by a later process.
  got = cmd.as_admin({call("external_backup_get")});
  EXPECT_EQ(dropbox.string(), PdvCmdDriver::value(got[0])["path"]);
}

}  // namespace
}  // namespace pdv
