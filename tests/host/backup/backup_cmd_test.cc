// The backup commands through pdv-cmd, as the page calls them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// The id is spliced in without escaping, so it must need none. The one product and the empty sales
// list are what later checks count.
std::string doc_for(const std::string& admin) {
  return R"({"products":[{"id":"p1","price":500}],"sales":[],"settings":{},"users":[{"id":")" +
         admin + R"(","name":"Dona","role":"admin"}]})";
}

// The answer's value is a full path. The names are not known beforehand, so the tests take them
// from the answers.
std::string file_name(const std::string& answer) {
  return std::filesystem::path(PdvCmdDriver::value(answer).get<std::string>()).filename();
}

// The names of a list_backups answer, in its order.
Json listed_names(const std::string& answer) {
  Json names = Json::array();
  for (const Json& entry : PdvCmdDriver::value(answer)) names.push_back(entry["name"]);
  return names;
}

// Each cmd.run is a new process over the same data folder: stored data and backup files carry over
// to the next run, the session does not. The admin's id is only known after bootstrap_admin
// answers, hence the separate first run.
TEST(BackupCommands, AutomaticAndManualBackupsAreListedAndReadBack) {
  PdvCmdDriver cmd;
  std::vector<std::string> got =
      cmd.run({call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}})});
  std::string admin = PdvCmdDriver::value(got[0])["id"].get<std::string>();
  std::string doc = doc_for(admin);
  // The login must lead, since the session lives only as long as this run. Answers come back in
  // call order, so got[1] is the first list_backups and got[6] the second.
  got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("list_backups"),
      call("save_db", {{"json", doc}}),
      call("write_auto_backup"),
      call("write_auto_backup"),
      call("export_backup"),
      call("list_backups"),
  });
  EXPECT_EQ(ok(Json::array()), got[1]) << "the folder is created empty";
  EXPECT_EQ(got[3], got[4]) << "an unchanged store writes no second file";
  std::string automatic = file_name(got[3]);
  std::string manual = file_name(got[5]);
  EXPECT_TRUE(automatic.starts_with("auto-")) << automatic;
  EXPECT_TRUE(manual.starts_with("pdv-backup-")) << manual;
  // An automatic backup is listed with the "auto/" prefix, the same form read_backup takes below;
  // the manual one has a bare name.
  EXPECT_EQ((Json{manual, "auto/" + automatic}), listed_names(got[6])) << "newest first";
  for (const Json& entry : PdvCmdDriver::value(got[6])) {
    EXPECT_EQ(0, entry["sales"]) << entry;
    EXPECT_GT(entry["bytes"].get<int64_t>(), 100) << entry;
  }

  // The same read is asked before and after the login, so that only the session can explain the
  // different answers. The last call is signed in, so its refusal comes from the name.
  got = cmd.run({
      call("read_backup", {{"name", "auto/" + automatic}}),
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("read_backup", {{"name", "auto/" + automatic}}),
      call("read_backup", {{"name", "../pdv-tarvo.db"}}),
  });
  EXPECT_EQ(err("Sessão expirada. Entre novamente."), got[0]) << "a new process has no session";
  Json backup = parse_json(PdvCmdDriver::value(got[2]).get<std::string>()).value();
  // The document given to save_db had no pinHash, so this one can only come from what
  // bootstrap_admin stored.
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
      call("write_auto_backup"),
  });
  std::string automatic = file_name(got[2]);
  {
    // The database is spoiled between two runs, when no command process is using it. A lone brace
    // is not JSON, so the product row no longer parses, while the backup files stay as they were.
    // The inner block closes this connection before the next run starts.
    std::unique_ptr<Connection> conn = Connection::open(cmd.db_path(), 5000).value();
    ASSERT_TRUE(conn->exec("UPDATE products SET data = '{'").ok());
  }
  // No login comes first here. With a readable store that has an operator, read_backup and
  // pick_backup_file would answer that the session expired.
  got = cmd.run({
      call("list_backups"),
      call("read_backup", {{"name", "auto/" + automatic}}),
      call("pick_backup_file"),
  });
  EXPECT_EQ((Json{"auto/" + automatic}), listed_names(got[0]));
  EXPECT_TRUE(PdvCmdDriver::value(got[1]).is_string()) << got[1];
  // The missing window is reported only after the guard, so this text shows the guard let the call
  // through.
  EXPECT_EQ(err("Operação indisponível sem janela."), got[2])
      << "past the guard, on to the dialog this tool lacks";
}

// The same call is made before and after an admin exists. The logout ends any session
// bootstrap_admin may have left, so the last three calls run with none, and the refusals come from
// the operator now in the store.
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

// Ten automatic backups of the stored shop, a minute apart and the newest
// an hour old, locally and in the external folder; the ones an operator
// must not be able to destroy or forge.
struct GenuineBackups {
  // Twenty paths: ten in the data folder, then ten in the external one.
  std::vector<std::filesystem::path> files;
  // The content written to each of the files, kept for comparison after the burst.
  std::string text;
};

// The age is carried by the number in the name. For i = 0 it is now minus 3,600,000 ms, one hour;
// for i = 9 another 540,000 ms are taken off, which makes 69 minutes.
GenuineBackups plant_genuine(const std::filesystem::path& data, const std::string& text,
                             const std::filesystem::path& external) {
  GenuineBackups g{{}, text};
  uint64_t now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
  for (const std::filesystem::path& folder : {data / "backups" / "auto", external / "PDV-Tarvo-backup"}) {
    std::filesystem::create_directories(folder);
    for (uint64_t i = 0; i < 10; ++i) {
      std::filesystem::path file = folder / ("auto-" + std::to_string(now - 3'600'000 - i * 60'000) + ".json");
      // The unnamed stream closes at the end of the statement, so the file is complete before the
      // next one is written.
      std::ofstream(file) << text;
      g.files.push_back(file);
    }
  }
  return g;
}

// A file that cannot be opened reads as an empty string, which then fails the comparison instead
// of stopping the run.
std::string whole(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The operator has a valid session and may call write_auto_backup, so the protection has to come
// from what the command writes and removes, not from the guard.
TEST(BackupCommandsFault, AnOperatorsBurstAndForgeryLeaveEveryGenuineBackup) {
  PdvCmdDriver cmd;
  std::filesystem::path data = cmd.db_path().parent_path();
  std::filesystem::path external = cmd.home.path() / "pendrive";
  std::vector<std::string> got =
      cmd.run({call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}})});
  std::string admin = PdvCmdDriver::value(got[0])["id"].get<std::string>();
  Json doc = parse_json(doc_for(admin)).value();
  // The operator becomes users[1], after the admin; the forgery and the final check both rely on
  // that index.
  doc["users"].push_back({{"id", "op1"}, {"name", "Caixa"}, {"role", "operador"}});
  // save_db comes before set_user_pin because it is what puts op1 in the store. The export then
  // supplies the true text of this shop, PIN hashes included.
  got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("save_db", {{"json", canonical_text(doc)}}),
      call("set_user_pin", {{"userId", "op1"}, {"pin", "222222"}}),
      call("export_backup"),
  });
  ASSERT_EQ(0u, got[3].find(R"({"ok")")) << got[3];
  std::string stored = whole(PdvCmdDriver::value(got[3]).get<std::string>());
  GenuineBackups genuine = plant_genuine(data, stored, external);
  // Written before the burst, so that the process started for it finds the external folder already
  // configured.
  std::ofstream(data / "external-backup.json") << canonical_text(Json{{"path", external.string()}});

  // The forged copy turns op1 into an admin and drops the product, the two things checked in every
  // file at the end.
  Json forged = doc;
  forged["users"][1]["role"] = "admin";
  forged["products"] = Json::array();
  std::vector<std::string> burst = {call("login", {{"userId", "op1"}, {"pin", "222222"}})};
  // Odd rounds send the forged document and even rounds an empty shop. Twelve calls outnumber the
  // ten planted files per folder, so if each call added a file and pushed out the oldest, no
  // genuine one would be left.
  for (int i = 0; i < 12; ++i) {
    std::string junk = i % 2 ? canonical_text(forged) : R"({"products":[],"sales":[],"users":[]})";
    burst.push_back(call("write_auto_backup", {{"json", junk}}));
  }
  got = cmd.run(burst);
  ASSERT_EQ(0u, got[0].find(R"({"ok")")) << got[0];
  // Existence is asserted first, and then the content, since a file overwritten in place would
  // still exist.
  for (const std::filesystem::path& file : genuine.files) {
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(genuine.text, whole(file)) << file;
  }
  size_t files = 0;
  for (const std::filesystem::path& folder : {data / "backups" / "auto", external / "PDV-Tarvo-backup"}) {
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      ++files;
      Json backup = parse_json(whole(e.path())).value();
      // This covers the new files too: they must hold the stored role and the one stored product,
      // whatever text the call was given.
      EXPECT_EQ("operador", backup["users"][1]["role"]) << e.path() << ": no forged role";
      EXPECT_EQ(1u, backup["products"].size()) << e.path();
    }
  }
  // Two folders of ten planted files make 20, plus one new file in each makes 22.
  EXPECT_LE(files, 22u) << "at most one new file in each folder";
}

}  // namespace
}  // namespace pdv
