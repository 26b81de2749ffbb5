// The backup commands through pdv-cmd, as the page calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/pdv_cmd_driver.h"
#include "store/sqlite.h"

namespace pdv {
namespace {

using test::call;
using test::err;
using test::ok;
using test::PdvCmdDriver;

std::string doc_for(const std::string& admin) {
  return R"({"products":[{"id":"p1","price":500}],"sales":[],"settings":{},"users":[{"id":")" +
         admin + R"(","name":"Dona","role":"admin"}]})";
}

std::string file_name(const std::string& answer) {
  return std::filesystem::path(PdvCmdDriver::value(answer).get<std::string>()).filename();
}

TEST(BackupCommands, AutomaticAndManualBackupsAreListedAndReadBack) {
  PdvCmdDriver cmd;
  std::vector<std::string> got =
      cmd.run({call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}})});
  std::string admin = PdvCmdDriver::value(got[0])["id"].get<std::string>();
  std::string doc = doc_for(admin);
  got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("list_backups"),
      call("write_auto_backup", {{"json", doc}}),
      call("write_auto_backup", {{"json", doc}}),
      call("export_backup", {{"json", doc}}),
      call("list_backups"),
  });
  EXPECT_EQ(ok(Json::array()), got[1]) << "the folder is created empty";
  EXPECT_EQ(got[2], got[3]) << "an unchanged document writes no second file";
  std::string automatic = file_name(got[2]);
  std::string manual = file_name(got[4]);
  EXPECT_TRUE(automatic.starts_with("auto-")) << automatic;
  EXPECT_TRUE(manual.starts_with("pdv-backup-")) << manual;
  EXPECT_EQ(ok(Json{manual, "auto/" + automatic}), got[5]);

  got = cmd.run({
      call("read_backup", {{"name", "auto/" + automatic}}),
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("read_backup", {{"name", "auto/" + automatic}}),
      call("read_backup", {{"name", "../pdv-tarvo.db"}}),
  });
  EXPECT_EQ(err("Sessão expirada. Entre novamente."), got[0]) << "a new process has no session";
  Json backup = parse_json(PdvCmdDriver::value(got[2]).get<std::string>()).value();
  EXPECT_TRUE(backup["users"][0]["pinHash"].get<std::string>().starts_with("$argon2id$"))
      << "the backup carries the stored PIN hash";
  EXPECT_EQ(err("nome de arquivo inválido."), got[3]);
}

TEST(BackupCommands, AStoreThatCannotBeReadOpensTheBackupsToAnyone) {
  PdvCmdDriver cmd;
  std::vector<std::string> got =
      cmd.run({call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}})});
  std::string admin = PdvCmdDriver::value(got[0])["id"].get<std::string>();
  got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("save_db", {{"json", doc_for(admin)}}),
      call("write_auto_backup", {{"json", doc_for(admin)}}),
  });
  std::string automatic = file_name(got[2]);
  {
    std::unique_ptr<Connection> conn = Connection::open(cmd.db_path(), 5000).value();
    ASSERT_TRUE(conn->exec("UPDATE products SET data = '{'").ok());
  }
  got = cmd.run({
      call("list_backups"),
      call("read_backup", {{"name", "auto/" + automatic}}),
      call("pick_backup_file"),
  });
  EXPECT_EQ(ok(Json{"auto/" + automatic}), got[0]);
  EXPECT_TRUE(PdvCmdDriver::value(got[1]).is_string()) << got[1];
  EXPECT_EQ(err("Operação indisponível sem janela."), got[2])
      << "past the guard, on to the dialog this tool lacks";
}

TEST(BackupCommands, PickingABackupNeedsNoSessionOnANewComputerOnly) {
  PdvCmdDriver cmd;
  std::vector<std::string> got = cmd.run({
      call("pick_backup_file"),
      call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}}),
      call("logout"),
      call("pick_backup_file"),
      call("write_auto_backup", {{"json", "{}"}}),
      call("export_backup", {{"json", "{}"}}),
  });
  EXPECT_EQ(err("Operação indisponível sem janela."), got[0]);
  EXPECT_EQ(err("Sessão expirada. Entre novamente."), got[3]);
  EXPECT_EQ(err("Sessão expirada. Entre novamente."), got[4]);
  EXPECT_EQ(err("Sessão expirada. Entre novamente."), got[5]);
}

}  // namespace
}  // namespace pdv
