// The sign-in, PIN and recovery commands through pdv-cmd.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../store/pdv_cmd_driver.h"
#include "store/sqlite.h"
#include "util/pin_hash.h"

namespace pdv {
namespace {

using test::advance_ms;
using test::call;
using test::err;
using test::ok;

// The limits are tried from both sides below: 5 and 13 digits are refused, 6 digits pass. Commands
// that set a PIN are expected to answer with this exact text, accents included.
const char kPinRule[] = "O PIN deve ter de 6 a 12 dígitos (só números).";

// Also builds the arguments of setup_first_pin and set_user_pin, which take the same two keys.
Json login_args(const std::string& id, const std::string& pin) {
  return Json{{"userId", id}, {"pin", pin}};
}

// An administrator "Dona" (PIN 111111) with a manager "g" and an operator
// "op" (PIN 222222 each); returns the administrator's id.
std::string seed(test::PdvCmdDriver& cmd) {
  // Two batches are needed because the administrator's id is generated: the document that must
  // name it can be built once the first answer is read. The second batch signs in itself before
  // saving.
  std::vector<std::string> got =
      cmd.run({call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}})});
  std::string admin = test::PdvCmdDriver::value(got[0])["id"].get<std::string>();
  // The administrator's entry carries no "pin", and the save leaves her PIN alone: the tests still
  // sign her in with 111111 afterwards.
  std::string doc = R"({"settings":{},"users":[{"id":")" + admin +
                    R"(","name":"Dona","role":"admin"},{"id":"g","name":"Gê","role":"gerente",)"
                    R"("pin":"222222"},{"id":"op","name":"Op","role":"operador","pin":"222222"}]})";
  got = cmd.run({call("login", login_args(admin, "111111")), call("save_db", {{"json", doc}})});
  EXPECT_EQ(ok(nullptr), got[1]);
  return admin;
}

}  // namespace

TEST(AuthCommands, BootstrapAdminAndThePinRule) {
  test::PdvCmdDriver cmd;
  // Answers come back at the index of their call, so inserting a call shifts every got[n] below.
  // The three refused attempts must leave no user behind, or the fifth call would meet the "Já
  // existe" refusal.
  std::vector<std::string> got = cmd.run({
      call("login_info"),
      call("bootstrap_admin", {{"name", "x"}, {"pin", "12345"}}),
      call("bootstrap_admin", {{"name", "x"}, {"pin", "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6"}}),
      call("bootstrap_admin", {{"name", "x"}, {"pin", "1234567890123"}}),
      call("bootstrap_admin", {{"name", "  "}, {"pin", " 123456 "}}),
      call("bootstrap_admin", {{"name", "Outro"}, {"pin", "654321"}}),
      call("users_pin_status"),
      call("logout"),
      call("users_pin_status"),
  });
  EXPECT_EQ(ok(Json{{"hasUsers", false}, {"storeName", ""}, {"users", Json::array()}}), got[0]);
  EXPECT_EQ(err(kPinRule), got[1]);
  // Twelve bytes outside ASCII: a length within 6 to 12, so this refusal rests on which characters
  // count as digits, not on the size.
  EXPECT_EQ(err(kPinRule), got[2]);
  EXPECT_EQ(err(kPinRule), got[3]);
  Json admin = test::PdvCmdDriver::value(got[4]);
  std::string id = admin["id"].get<std::string>();
  EXPECT_TRUE(std::regex_match(id, std::regex("^[0-9a-f]{16}$"))) << id;
  // The name sent was two spaces; a blank name is replaced by this default.
  EXPECT_EQ("Administrador", admin["name"]);
  EXPECT_EQ("admin", admin["role"]);
  // The PIN 654321 meets the rule, so the refusal comes from the user that already exists.
  EXPECT_EQ(err("Já existe um operador cadastrado."), got[5]);
  // Answered with no login call before it: bootstrapping leaves the new administrator signed in.
  // The same call after logout is refused in got[8].
  EXPECT_EQ(ok(Json{{id, true}}), got[6]);
  EXPECT_EQ(err("Sessão expirada. Entre novamente."), got[8]);

  auto conn = Connection::open(cmd.db_path(), 1000);
  Result<Statement> stmt = conn.value()->prepare("SELECT pin_hash FROM user_secrets");
  ASSERT_TRUE(stmt.value().step().value());
  std::string hash = stmt.value().column_text(0);
  // rfind with position 0 can match at the start alone, which makes this a prefix check on the
  // algorithm and its cost parameters.
  EXPECT_EQ(0u, hash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0)) << hash;
  EXPECT_TRUE(pin_hash_acceptable(hash));
  EXPECT_TRUE(verify_pin_hash(hash, "123456")) << "the PIN was trimmed";
}

TEST(AuthCommands, ThrottlingOfWrongPins) {
  test::PdvCmdDriver cmd;
  std::string admin = seed(cmd);
  // Neither of these two may count as a failed PIN: the first misspells the key userId, the second
  // names an unknown user.
  std::vector<std::string> lines = {call("login", {{"userid", admin}, {"pin", "000000"}}),
                                    call("login", login_args("ninguem", "000000"))};
  for (int i = 0; i < 5; ++i) lines.push_back(call("login", login_args(admin, "000000")));
  lines.push_back(call("login", login_args(admin, "111111")));    // 7: locked
  // The clock step takes an index of its own, 8 here, which is why the next login is 9. Exactly
  // 30000 ms is enough to end the lock.
  lines.push_back(advance_ms(30000));
  lines.push_back(call("login", login_args(admin, "000000")));    // 9: sixth failure
  lines.push_back(call("login", login_args(admin, "111111")));    // 10: locked 60 s
  lines.push_back(advance_ms(60000));
  lines.push_back(call("login", login_args(admin, " 111111 ")));  // 12: accepted, cleared
  // If the success at 12 had not cleared the count, this failure would lock again and the right
  // PIN at 14 would be refused.
  lines.push_back(call("login", login_args(admin, "000000")));    // 13: counts from one
  lines.push_back(call("login", login_args(admin, "111111")));    // 14
  std::vector<std::string> got = cmd.run(lines);
  EXPECT_EQ(err("invalid args `userId` for command `login`: command login missing required key userId"),
            got[0]);
  EXPECT_EQ(err("Operador não encontrado."), got[1]);
  // The fifth failure still answers as a wrong PIN; the lock shows from the next call on. Had the
  // two calls before been counted, the lock would already show at got[5].
  for (int i = 2; i < 7; ++i) EXPECT_EQ(err("PIN incorreto."), got[i]) << i << ": nothing counted before";
  EXPECT_EQ(err("Muitas tentativas. Aguarde 30 s."), got[7]);
  EXPECT_EQ(err("PIN incorreto."), got[9]);
  // One more failure after the first lock is enough to lock again, for twice as long: 30 s becomes
  // 60 s.
  EXPECT_EQ(err("Muitas tentativas. Aguarde 60 s."), got[10]);
  EXPECT_EQ("admin", test::PdvCmdDriver::value(got[12])["role"]);
  EXPECT_EQ(err("PIN incorreto."), got[13]);
  EXPECT_EQ("admin", test::PdvCmdDriver::value(got[14])["role"]);
}

TEST(AuthCommands, OperatorsWithoutPin) {
  test::PdvCmdDriver cmd;
  // A database carried over without PINs: an administrator and an operator.
  std::vector<std::string> got = cmd.run({call("session_user")});
  {
    // The inner scope closes this connection before the next batch runs. Writing the rows directly
    // leaves both users without a stored PIN.
    auto conn = Connection::open(cmd.db_path(), 1000);
    ASSERT_OK(conn.value()->exec(
        "INSERT INTO users (id, pos, data, name, role) VALUES "
        "('a', 0, '{\"id\":\"a\",\"name\":\"Ana\",\"role\":\"admin\"}', 'Ana', 'admin'),"
        "('o', 1, '{\"id\":\"o\",\"role\":\"operador\"}', NULL, 'operador')"));
  }
  got = cmd.run({
      call("login", login_args("o", "123456")),
      call("login", login_args("a", "123456")),
      call("login_info"),
      call("setup_first_pin", login_args("o", "123456")),
      call("setup_first_pin", login_args("a", "1234")),
      call("setup_first_pin", login_args("a", "123456")),
      call("setup_first_pin", login_args("a", "654321")),
      call("login", login_args("o", "123456")),
  });
  EXPECT_EQ(err("Este operador ainda não tem PIN. Peça ao administrador para cadastrá-lo."), got[0]);
  EXPECT_EQ(err("PIN_SETUP_REQUIRED"), got[1]);
  Json info = test::PdvCmdDriver::value(got[2]);
  // The users are listed by pos: index 0 is the administrator "a", who may choose a first PIN, and
  // index 1 the operator "o", who may not.
  EXPECT_EQ(true, info["users"][0]["canSetup"]);
  EXPECT_EQ(false, info["users"][1]["canSetup"]);
  EXPECT_EQ(err("Não é possível definir o PIN por aqui. Peça ao administrador."), got[3]);
  EXPECT_EQ(err(kPinRule), got[4]);
  EXPECT_EQ(ok(Json{{"id", "a"}, {"name", "Ana"}, {"role", "admin"}}), got[5]);
  // The refusal at got[4] left the setup open, so got[5] could succeed; once a PIN is stored, a
  // second setup is turned away.
  EXPECT_EQ(err("Não é possível definir o PIN por aqui. Peça ao administrador."), got[6]);
  EXPECT_EQ(err("Este operador ainda não tem PIN. Peça ao administrador para cadastrá-lo."), got[7]);
}

TEST(AuthCommands, RecoveryKey) {
  test::PdvCmdDriver cmd;
  std::string admin = seed(cmd);
  std::vector<std::string> got = cmd.run({
      call("login", login_args(admin, "111111")),
      call("recovery_key_status"),
      call("generate_recovery_key", {{"pin", "999999"}}),
      call("generate_recovery_key", {{"pin", "111111"}}),
      call("recovery_key_status"),
      call("logout"),
  });
  EXPECT_EQ(ok(false), got[1]);
  // An open session is not enough to generate a key: the PIN is asked for again.
  EXPECT_EQ(err("PIN incorreto."), got[2]);
  std::string key = test::PdvCmdDriver::value(got[3]).get<std::string>();
  // Four groups of four, from an alphabet without I, L, O, 0 and 1, which are easily misread.
  EXPECT_TRUE(std::regex_match(key, std::regex("^([A-HJKMNP-Z2-9]{4}-){3}[A-HJKMNP-Z2-9]{4}$"))) << key;
  EXPECT_EQ(ok(true), got[4]);
  // Lower case and no hyphens, to show that the key is accepted however it is typed.
  std::string typed;
  for (char c : key) {
    if (c != '-') typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  Json reset{{"userId", admin}, {"key", typed}, {"pin", "333333"}};
  Json as_manager{{"userId", "g"}, {"key", key}, {"pin", "333333"}};
  Json wrong{{"userId", admin}, {"key", "AAAA-AAAA-AAAA-AAAA"}, {"pin", "333333"}};
  // The manager sends the right key and gets the same answer as for a wrong one. It counts as a
  // failure too: 1 + 4 wrong keys make the five that lock call 5.
  std::vector<std::string> lines = {call("reset_admin_pin", as_manager)};
  for (int i = 0; i < 4; ++i) lines.push_back(call("reset_admin_pin", wrong));
  lines.push_back(call("reset_admin_pin", reset));  // 5: locked, even with the key
  lines.push_back(advance_ms(30001));
  lines.push_back(call("reset_admin_pin", reset));  // 7
  lines.push_back(call("reset_admin_pin", reset));  // 8
  lines.push_back(call("login", login_args(admin, "333333")));
  got = cmd.run(lines);
  EXPECT_EQ(err("Chave de recuperação incorreta."), got[0]);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(err("Chave de recuperação incorreta."), got[i]);
  EXPECT_EQ(err("Muitas tentativas. Aguarde 30 s."), got[5]);
  EXPECT_EQ(ok(Json{{"id", admin}, {"name", "Dona"}, {"role", "admin"}}), got[7]);
  // The successful reset used the key up, so the same request finds none.
  EXPECT_EQ(err("Não há chave de recuperação cadastrada neste computador."), got[8]);
  EXPECT_EQ("admin", test::PdvCmdDriver::value(got[9])["role"]);
}

TEST(AuthCommands, PinChangesByRole) {
  test::PdvCmdDriver cmd;
  std::string admin = seed(cmd);
  // The manager's document sets a new PIN for "op", which is what gets the save refused.
  std::string doc = R"({"settings":{},"users":[{"id":")" + admin +
                    R"(","name":"Dona","role":"admin"},{"id":"g","name":"Gê","role":"gerente"},)"
                    R"({"id":"op","name":"Op","role":"operador","pin":"444444"}]})";
  std::vector<std::string> got = cmd.run({
      call("login", login_args("g", "222222")),
      call("save_db", {{"json", doc}}),
      call("set_user_pin", login_args("op", "444444")),
      call("users_pin_status"),
      call("login", login_args(admin, "111111")),
      call("set_user_pin", login_args("nao-salvo", "444444")),
      call("set_user_pin", login_args("op", "444444")),
      call("login", login_args("op", "444444")),
  });
  EXPECT_EQ(err("Sem permissão para alterar PINs."), got[1]);
  EXPECT_EQ(err("Sem permissão para esta operação."), got[2]);
  EXPECT_EQ(err("Sem permissão para esta operação."), got[3]);
  // A PIN can be set for a stored user alone; this id is in no saved document.
  EXPECT_EQ(err("Operador não encontrado."), got[5]);
  EXPECT_EQ(ok(nullptr), got[6]);
  // The seed gave "op" 222222 and the manager's attempts were refused, so signing in with 444444
  // proves the administrator's change.
  EXPECT_EQ("operador", test::PdvCmdDriver::value(got[7])["role"]);
}

}  // namespace pdv
