// load_db and save_db through pdv-cmd, as the front end calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdv_cmd_driver.h"
#include "store/sqlite.h"
#include "util/files.h"

namespace pdv {
namespace {

using test::call;
using test::err;
using test::ok;

// A data folder with an administrator (PIN 111111) and an operator "op"
// (PIN 222222); returns the administrator's id.
std::string seed(test::PdvCmdDriver& cmd) {
  // Each run() is a process of its own, so what is set up here reaches later runs only through the
  // data folder. The operator comes in with the first saved document from doc_with().
  std::vector<std::string> got =
      cmd.run({call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}})});
  std::string admin = test::PdvCmdDriver::value(got[0])["id"].get<std::string>();
  return admin;
}

// The operator's plain PIN goes only with "with_pin": sent again it would be
// a new hash, which only an administrator may store.
std::string doc_with(const std::string& admin, const std::string& extra, bool with_pin = true) {
  // The extra text is pasted in after the users list, so it must be empty or begin with a comma,
  // as in ,"products":[...]. The operator's members are out of order on purpose of the comparison:
  // a load gives them back as id, name, role.
  return R"({"settings":{"storeName":"Bar","servicePct":10},"users":[{"id":")" + admin +
         R"(","name":"Dona","role":"admin"},{"role":"operador","name":"Op","id":"op")" +
         (with_pin ? R"(,"pin":"222222")" : "") + "}]" + extra + "}";
}

}  // namespace

// All eight commands go to one process, so a login holds for the lines after it until the next
// login, and got[i] answers the command at index i.
TEST(StoreCommands, SaveAndLoadGiveTheCanonicalTextWithoutPins) {
  test::PdvCmdDriver cmd;
  std::string admin = seed(cmd);
  std::string doc = doc_with(admin, R"(,"products":[{"price":500,"name":"Cerveja","id":"p1","cost":2.0}],)"
                                    R"("counters":{"sale":0,"barcode":0}, "inventory" : null)");
  // The same content as doc with its members in another order and no PIN. The operator sends it
  // below, so the save has to compare values and not text.
  std::string shuffled =
      R"({"inventory":null,"counters":{"barcode":0,"sale":0},"products":[{"id":"p1","cost":2.0,)"
      R"("name":"Cerveja","price":500}],"users":[{"role":"admin","name":"Dona","id":")" + admin +
      R"("},{"id":"op","name":"Op","role":"operador"}],"settings":{"servicePct":10,"storeName":"Bar"}})";
  std::vector<std::string> got = cmd.run({
      call("load_db"),
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("load_db"),
      call("save_db", {{"json", doc}}),
      call("load_db"),
      call("login", {{"userId", "op"}, {"pin", "222222"}}),
      call("save_db", {{"json", shuffled}}),
      call("load_db"),
  });
  // The first load comes before any login and is refused.
  EXPECT_EQ(err("Sessão expirada. Entre novamente."), got[0]);
  // Collections that were never saved come back as empty lists, while settings and counters are
  // absent until a document brings them.
  EXPECT_EQ(ok(R"({"auditLog":[],"clients":[],"heldSales":[],"payables":[],"products":[],)"
               R"("receipts":[],"sales":[],"sessions":[],"stockMoves":[],"suppliers":[],)"
               R"("users":[{"id":")" +
               admin + R"(","name":"Dona","role":"admin"}]})"),
            got[2])
      << "before the first save, the operator of the first access";
  EXPECT_EQ(ok(nullptr), got[3]);
  // The expected text has its members sorted, the PIN removed and the unsaved collections added as
  // empty lists. The cost stays 2.0 and does not become 2, and "inventory" stays present as null.
  std::string want =
      R"({"auditLog":[],"clients":[],"counters":{"barcode":0,"sale":0},"heldSales":[],)"
      R"("inventory":null,"payables":[],"products":[{"cost":2.0,"id":"p1","name":"Cerveja",)"
      R"("price":500}],"receipts":[],"sales":[],"sessions":[],"settings":{"servicePct":10,)"
      R"("storeName":"Bar"},"stockMoves":[],"suppliers":[],"users":[{"id":")" + admin +
      R"(","name":"Dona","role":"admin"},{"id":"op","name":"Op","role":"operador"}]})";
  EXPECT_EQ(ok(want), got[4]);
  EXPECT_EQ(ok(Json{{"id", "op"}, {"name", "Op"}, {"role", "operador"}}), got[5])
      << "the PIN of the saved document signs in";
  EXPECT_EQ(ok(nullptr), got[6]) << "an operator's unchanged save meets no rule at all";
  EXPECT_EQ(ok(want), got[7]);
}

// An administrator's save may leave the settings out (the permission rules
// refuse it to everyone else): what it stored must read back, or a start
// would take the shop for an empty one.
TEST(StoreCommands, ADocumentSavedWithoutSettingsReadsBackAndIsBackedUp) {
  test::PdvCmdDriver cmd;
  std::string admin = seed(cmd);
  std::string users = R"([{"id":")" + admin + R"(","name":"Dona","role":"admin"}])";
  std::string doc =
      R"({"products":[{"id":"p1","name":"Cerveja","price":650}],"users":)" + users + "}";
  std::vector<std::string> got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("save_db", {{"json", doc}}),
      call("load_db"),
      call("export_backup"),
  });
  EXPECT_EQ(ok(nullptr), got[1]);
  // The load adds the empty collections but no "settings" member.
  EXPECT_EQ(ok(R"({"auditLog":[],"clients":[],"heldSales":[],"payables":[],)"
               R"("products":[{"id":"p1","name":"Cerveja","price":650}],"receipts":[],"sales":[],)"
               R"("sessions":[],"stockMoves":[],"suppliers":[],"users":)" +
               users + "}"),
            got[2]);
  // The answer is the path of the backup file. value() gives null for an error answer, so the type
  // is checked before the path is used, and a failure prints the raw answer.
  Json path = test::PdvCmdDriver::value(got[3]);
  ASSERT_TRUE(path.is_string()) << got[3];
  Result<Json> backup = parse_json(read_whole_file(path.get<std::string>()).value());
  ASSERT_OK(backup);
  EXPECT_EQ(Json::parse(R"([{"id":"p1","name":"Cerveja","price":650}])"),
            backup.value()["products"]);
}

// The page's sign-in load of the recent histories and the older records in
// slices, through the command table: a cut given as a number is no text and
// is refused by the argument decoder.
TEST(StoreCommands, TheRecentLoadAndTheHistorySlices) {
  test::PdvCmdDriver cmd;
  std::string admin = seed(cmd);
  // The two sales lie on either side of the cut at 2000 used below: s1 at 1000 is older, s2 at
  // 3000 is recent.
  std::string doc = doc_with(admin, R"(,"sales":[{"id":"s1","at":1000},{"id":"s2","at":3000}])");
  std::vector<std::string> got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("save_db", {{"json", doc}}),
      call("load_db", {{"recentFrom", "2000"}}),
      call("load_history", {{"collection", "sales"}, {"from", "0"}, {"to", "1"}}),
      call("load_db", {{"recentFrom", nullptr}}),
      call("load_db", {{"recentFrom", 2000}}),
      call("load_history", {{"collection", "sales"}, {"from", "0"}}),
  });
  EXPECT_EQ(ok(nullptr), got[1]);
  // The "ok" value is itself JSON text, so the answer is parsed twice: once by value() and once
  // here.
  Json recent = parse_json(test::PdvCmdDriver::value(got[2]).get<std::string>()).value();
  // The counts tell how many records the cut left out, and a history with none is still listed,
  // with 0.
  EXPECT_EQ(Json({{"sales", 1}, {"stockMoves", 0}}), recent["historyOlder"]);
  EXPECT_EQ(Json::parse(R"([{"at":3000,"id":"s2"}])"), recent["document"]["sales"]);
  // From 0 to 1 gives s1 alone and not s2 at position 1: these are positions counted from 0, and
  // the end is exclusive.
  EXPECT_EQ(ok(R"([{"at":1000,"id":"s1"}])"), got[3]);
  // A null cut counts as no cut: the whole document comes back, without the "document" wrapper of
  // the recent load.
  Json whole = parse_json(test::PdvCmdDriver::value(got[4]).get<std::string>()).value();
  EXPECT_EQ(Json::parse(R"([{"at":1000,"id":"s1"},{"at":3000,"id":"s2"}])"), whole["sales"]);
  EXPECT_FALSE(whole.contains("historyOlder"));
  EXPECT_EQ(err("invalid args `recentFrom` for command `load_db`: invalid type: integer `2000`, "
                "expected a string"),
            got[5]);
  // The last call lacks "to". rfind() with position 0 can match only at the start, so this checks
  // a prefix and leaves the rest of the message open.
  EXPECT_EQ(0u, parse_json(got[6]).value()["err"].get<std::string>().rfind("invalid args `to`", 0))
      << got[6];
}

TEST(StoreCommands, ARefusedRowRollsTheWholeSaveBack) {
  test::PdvCmdDriver cmd;
  std::string admin = seed(cmd);
  std::string base = doc_with(admin, R"(,"products":[{"id":"p1","price":500,"stock":3}])");
  // Against base, this save adds a client and lowers the price from 500 to 400. The price is what
  // gets it refused, and the client shows whether anything else of the save was kept.
  std::string refused = doc_with(admin, R"(,"clients":[{"id":"c1","name":"Zé"}],)"
                                        R"("products":[{"id":"p1","price":400,"stock":3}])", false);
  // The same new client, but with the price left at 500 and the stock going from 3 to 2, which the
  // operator may store.
  std::string allowed = doc_with(admin, R"(,"clients":[{"id":"c1","name":"Zé"}],)"
                                        R"("products":[{"id":"p1","price":500,"stock":2}])", false);
  std::vector<std::string> got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("save_db", {{"json", base}}),
      call("load_db"),
      call("login", {{"userId", "op"}, {"pin", "222222"}}),
      call("save_db", {{"json", refused}}),
      call("load_db"),
      call("save_db", {{"json", allowed}}),
  });
  EXPECT_EQ(ok(nullptr), got[1]);
  EXPECT_EQ(err("Sem permissão para alterar produtos."), got[4]);
  EXPECT_EQ(got[2], got[5]) << "the client of the refused save is not kept";
  // The refusal leaves the session and the store usable: the next save of the same operator goes
  // through.
  EXPECT_EQ(ok(nullptr), got[6]);
}

TEST(StoreCommands, MalformedDocumentsAreRefusedAndChangeNothing) {
  test::PdvCmdDriver cmd;
  std::string admin = seed(cmd);
  // 100000 nested lists, far beyond the limit of 128 levels; the document must be answered with an
  // error and not exhaust the stack of the process.
  std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  struct {
    std::string json;
    std::string want;  // whole text, or a prefix ending in ": "
  } cases[] = {
      {"{\"products\":[", "JSON inválido: "},
      {"\"text\"", "a raiz do banco deveria ser um objeto"},
      {R"({"sales":"x"})", "'sales' deveria ser uma lista"},
      {R"({"sales":[1]})", "'sales'[0] deveria ser um objeto"},
      {deep, "JSON inválido: aninhamento acima de 128 níveis (registro 1 de x)"},
  };
  // The login is answer 0 and the first load answer 1, so the answer for case i is got[2 + i]. The
  // load added after the cases is the last answer.
  std::vector<std::string> lines = {call("login", {{"userId", admin}, {"pin", "111111"}}),
                                    call("load_db")};
  for (const auto& c : cases) lines.push_back(call("save_db", {{"json", c.json}}));
  lines.push_back(call("load_db"));
  std::vector<std::string> got = cmd.run(lines);
  for (size_t i = 0; i < std::size(cases); ++i) {
    Json answer = parse_json(got[2 + i]).value();
    ASSERT_TRUE(answer.contains("err")) << got[2 + i];
    std::string text = answer["err"].get<std::string>();
    // Only the first case ends in ": " and is compared as a prefix. The deep one has a colon
    // inside but ends in ")", so its whole text must match.
    if (cases[i].want.ends_with(": ")) {
      EXPECT_EQ(0u, text.rfind(cases[i].want, 0)) << text;
    } else {
      EXPECT_EQ(cases[i].want, text);
    }
  }
  EXPECT_EQ(got[1], got.back()) << "the process is alive and the data unchanged";
}

TEST(StoreCommands, DuplicateAndMissingIdsGetRowIdsOfTheirOwn) {
  test::PdvCmdDriver cmd;
  std::string admin = seed(cmd);
  // Nine products at positions 0 to 8. The last one already carries the id that the duplicate at
  // position 7 is going to be given.
  std::string doc = doc_with(admin, R"(,"products":[{"id":"x"},{"id":"y"},{"id":"a","n":1},)"
                                    R"({"name":"sem id"},{"id":""},{"id":"a","n":2},{"id":7},)"
                                    R"({"id":"a","n":3},{"id":"a#dup7"}])");
  std::vector<std::string> got = cmd.run({
      call("login", {{"userId", admin}, {"pin", "111111"}}),
      call("save_db", {{"json", doc}}),
      call("save_db", {{"json", doc}}),
  });
  EXPECT_EQ(ok(nullptr), got[1]);
  // Saving the same document again must also succeed, with the rows and their made-up ids already
  // in the table.
  EXPECT_EQ(ok(nullptr), got[2]);
  // The row ids are read straight from the file, once the process has ended.
  auto conn = Connection::open(cmd.db_path(), 1000);
  ASSERT_TRUE(conn.ok());
  std::string ids;
  {
    Result<Statement> stmt = conn.value()->prepare("SELECT id FROM products ORDER BY pos");
    while (stmt.value().step().value()) ids += stmt.value().column_text(0) + " ";
  }
  // Positions 3, 4 and 6 have no usable text id and become __row plus the position. The first "a"
  // keeps its id, and the later ones, at 5 and 7, get #dup plus their position. At position 8 the
  // id a#dup7 is already taken, so it becomes a#dup7#dup8.
  EXPECT_EQ("x y a __row3 __row4 a#dup5 __row6 a#dup7 a#dup7#dup8 ", ids);
}

}  // namespace pdv
