// The restore, recovery and reset commands through pdv-cmd, as the page
// calls them.
#include <gtest/gtest.h>

#include <memory>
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

// The id is placed into the text unescaped, so it must hold no quotes or backslashes. It has to be
// the id bootstrap_admin gave out: the saved document then names the operator who signs in, and
// the same id works again after a backup of it is restored elsewhere. The one product matters too,
// because break_products needs a row to spoil.
std::string doc_for(const std::string& admin) {
  return R"({"products":[{"id":"p1","price":500}],"sales":[],"settings":{"storeName":"Adega"},)"
         R"("users":[{"id":")" +
         admin + R"(","name":"Dona","role":"admin"}]})";
}

// The id of the first administrator, PIN "111111".
std::string first_admin(PdvCmdDriver& cmd) {
  // run() gives one answer per call, in the order of the calls, so the tests pick answers by
  // position.
  std::vector<std::string> got =
      cmd.run({call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}})});
  return PdvCmdDriver::value(got[0])["id"].get<std::string>();
}

// A store on its own computer, signed in, with one product; its manual
// backup's text.
std::string backup_of_a_working_store(std::string& admin) {
  // This driver ends with the function. Only the id and the backup's text come out, which is what
  // a restore on another computer would have.
  PdvCmdDriver cmd;
  admin = first_admin(cmd);
  // The order counts: saving and exporting come after the login, within the same run.
  std::vector<std::string> got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("save_db", {{"json", doc_for(admin)}}),
      call("export_backup", {{"json", doc_for(admin)}}),
  });
  // export_backup answers with a full path, while read_backup takes a bare file name.
  std::string name =
      std::filesystem::path(PdvCmdDriver::value(got[2]).get<std::string>()).filename();
  // A session does not carry over from one run to the next, so this run signs in again before
  // reading.
  got = cmd.run({call("login", {{"userId", admin}, {"pin", "111111"}}),
                 call("read_backup", {{"name", name}})});
  return PdvCmdDriver::value(got[1]).get<std::string>();
}

// The four restores build on each other. The text without operators is refused and leaves the
// store free, so the good backup is accepted; that brings in an operator, so the same backup is
// refused the second time.
TEST(RestoreCommands, ANewComputerRestoresABackupAndItsOperatorsSignInWithTheirPins) {
  std::string admin;
  std::string backup = backup_of_a_working_store(admin);
  PdvCmdDriver fresh;
  std::vector<std::string> got = fresh.run({
      call("restore_first_run"),
      call("restore_first_run", {{"json", R"({"products":[],"sales":[],"users":[]})"}}),
      call("restore_first_run", {{"json", backup}}),
      call("restore_first_run", {{"json", backup}}),
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("load_db"),
  });
  EXPECT_EQ(err("invalid args `json` for command `restore_first_run`: command "
                "restore_first_run missing required key json"),
            got[0]);
  EXPECT_EQ(err("Esse backup não tem nenhum operador cadastrado: não daria para entrar depois "
                "de restaurar."),
            got[1]);
  EXPECT_EQ(ok(nullptr), got[2]);
  EXPECT_EQ(err("Este computador já tem uma loja cadastrada. Use Ajustes → Backup para "
                "restaurar."),
            got[3]);
  // The document saved by doc_for has no PIN in it, so this login shows that the exported text
  // carried the PIN's secret along.
  EXPECT_EQ("Dona", PdvCmdDriver::value(got[4])["name"]) << got[4];
  // The answer's value is itself a string holding JSON, so it takes a second parse to reach the
  // fields.
  Json doc = parse_json(PdvCmdDriver::value(got[5]).get<std::string>()).value();
  EXPECT_EQ("Adega", doc["settings"]["storeName"]);
}

TEST(RestoreCommands, ResetNeedsTheAdministratorAndLeadsToTheFirstAccess) {
  PdvCmdDriver cmd;
  std::string admin = first_admin(cmd);
  std::vector<std::string> got;
  // The first reset_db stands before the login on purpose: the administrator was created in an
  // earlier run, and that leaves no session here. The reads after the second reset come before the
  // logout.
  got = cmd.run({
      call("reset_db"),
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("save_db", {{"json", doc_for(admin)}}),
      call("generate_recovery_key", {{"pin", "111111"}}),
      call("reset_db"),
      call("load_db"),
      call("recovery_key_status"),
      call("logout"),
      call("login_info"),
      call("bootstrap_admin", {{"name", "Nova"}, {"pin", "222222"}}),
  });
  EXPECT_EQ(err("Sessão expirada. Entre novamente."), got[0]);
  EXPECT_EQ(ok(nullptr), got[4]);
  EXPECT_EQ(ok(""), got[5]) << "no document is left";
  EXPECT_EQ(ok(false), got[6]) << "nor a recovery key";
  // login_info is answered after the logout, so it needs no session. The empty list is what lets
  // the page offer the first access, and the next call creates a new administrator.
  EXPECT_EQ(Json::array(), PdvCmdDriver::value(got[8])["users"]) << got[8];
  EXPECT_TRUE(PdvCmdDriver::value(got[9]).is_object()) << got[9];
}

// Writes through a second connection, between two runs of the driver. The file stays a sound
// SQLite database; only the JSON in the rows is cut short, so the document can't be put together.
// With no WHERE it spoils every product, and with no product stored it would spoil nothing.
void break_products(PdvCmdDriver& cmd) {
  std::unique_ptr<Connection> conn = Connection::open(cmd.db_path(), 5000).value();
  ASSERT_TRUE(conn->exec("UPDATE products SET data = '{'").ok());
}

TEST(RestoreCommands, AnUnreadableStoreTakesABackupInTheSameRun) {
  std::string admin;
  std::string backup = backup_of_a_working_store(admin);
  PdvCmdDriver cmd;
  std::vector<std::string> got = cmd.run({call("restore_first_run", {{"json", backup}})});
  ASSERT_EQ(ok(nullptr), got[0]);
  break_products(cmd);
  // Signing in still works with broken products, since only loading the document reads them.
  // Recovery ends the session, so the load right after it is refused and a second login is needed,
  // with the PIN that came from the backup.
  got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("load_db"),
      call("recover_db", {{"json", backup}}),
      call("load_db"),
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("load_db"),
  });
  // value() is null for an answer that is an error, so a value that is not null means the login
  // went through.
  EXPECT_FALSE(PdvCmdDriver::value(got[0]).is_null()) << got[0];
  EXPECT_TRUE(PdvCmdDriver::value(got[1]).is_null()) << "the load fails: " << got[1];
  EXPECT_TRUE(std::filesystem::path(PdvCmdDriver::value(got[2]).get<std::string>())
                  .filename()
                  .string()
                  .starts_with("banco-ilegivel-"))
      << "the answer names the damaged file's copy: " << got[2];
  EXPECT_EQ(err("Sessão expirada. Entre novamente."), got[3]) << "the session ended";
  Json doc = parse_json(PdvCmdDriver::value(got[5]).get<std::string>()).value();
  EXPECT_EQ(500, doc["products"][0]["price"]) << got[5];
}

TEST(RestoreCommands, AnUnreadableStoreStartsOverOnceAndKeepsItsFile) {
  PdvCmdDriver cmd;
  std::string admin = first_admin(cmd);
  std::vector<std::string> got;
  // Here the products are still intact, so the store can be read and recovery is refused even to a
  // signed-in administrator.
  got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("save_db", {{"json", doc_for(admin)}}),
      call("recover_db"),
  });
  EXPECT_EQ(err("A recuperação só é permitida quando o banco não pode ser lido."), got[2]);
  break_products(cmd);
  // A null json counts as no backup, so the first call starts an empty store, and does so without
  // a login in this run. That store is readable, which is why the second call is refused.
  got = cmd.run({
      call("recover_db", {{"json", nullptr}}),
      call("recover_db"),
      call("login_info"),
  });
  EXPECT_TRUE(PdvCmdDriver::value(got[0]).is_string()) << got[0];
  EXPECT_EQ(err("A recuperação só é permitida quando o banco não pode ser lido."), got[1]);
  EXPECT_EQ(Json::array(), PdvCmdDriver::value(got[2])["users"]) << got[2];
  // Three recoveries were asked for and one was carried out. A count of 1 shows that the two
  // refused ones set no file aside.
  int copies = 0;
  for (const auto& e :
       std::filesystem::directory_iterator(cmd.db_path().parent_path() / "backups")) {
    if (e.path().filename().string().starts_with("banco-ilegivel-")) ++copies;
  }
  EXPECT_EQ(1, copies);
}

}  // namespace
}  // namespace pdv
