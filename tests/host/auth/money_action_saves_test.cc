// Returns, exchanges and cancellations as whole-document saves through
// pdv-cmd: what the manager's acts allow is stored, the rest is refused
// with nothing written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../store/pdv_cmd_driver.h"

namespace pdv {
namespace {

using test::call;
using test::err;
using test::ok;

// Both refusal texts are compared in full, accents included, so rewording either message on the
// host means changing it here too.
const char kNoCancel[] =
    "Sem permissão: o administrador não liberou o cancelamento de vendas para o seu perfil.";
const char kNoReturn[] =
    "Sem permissão: o administrador não liberou devolução e troca de itens para o seu perfil.";

// The two ids fixed in the seed share one PIN. Any other id gets the administrator's, because that
// id comes from the host at run time and cannot be matched by name.
Json login_args(const std::string& id) {
  return Json{{"userId", id}, {"pin", id == "g" || id == "op" ? "222222" : "111111"}};
}

// The stored document as operator "id" reads it.
Json stored(test::PdvCmdDriver& cmd, const std::string& id) {
  // The login goes first in the same run, so the document at index 1 is what this operator gets.
  // The login's own answer is not checked here.
  std::vector<std::string> got = cmd.run({call("login", login_args(id)), call("load_db")});
  // The answer's value is a string holding JSON text, so it needs a second parse to become a
  // document.
  Result<Json> doc = parse_json(test::PdvCmdDriver::value(got[1]).get<std::string>());
  EXPECT_TRUE(doc.ok());
  // A failed parse is recorded without stopping the test, and the empty object gives the caller
  // something to go on with.
  return doc.ok() ? doc.value() : Json::object();
}

// The answer to operator "id" saving "doc".
std::string save_as(test::PdvCmdDriver& cmd, const std::string& id, const Json& doc) {
  // The document travels as text inside the arguments, the same form load_db returns. Only the
  // save's answer is handed back, so callers compare it directly with ok() or err().
  return cmd.run({call("login", login_args(id)), call("save_db", {{"json", doc.dump()}})})[1];
}

// An administrator "a" with a manager "g" and an operator "op", one product,
// the open drawer "cx1" and sale #1 of two units paid in cash. "acts" is the
// manager's act list, or null for none stored.
std::string seed(test::PdvCmdDriver& cmd, const Json& acts) {
  // The administrator must exist before the first save, and the id the host gives back has to be
  // repeated in the "users" rows below.
  std::vector<std::string> got =
      cmd.run({call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}})});
  std::string admin = test::PdvCmdDriver::value(got[0])["id"].get<std::string>();
  Json settings = Json::object();
  // Null and an empty array are different seeds: null leaves "permissions" out and the manager may
  // do everything, while an empty array is stored and the manager may do nothing.
  if (!acts.is_null()) settings["permissions"] = {{"acts", {{"gerente", acts}}}};
  // The amounts agree with each other: 2 units at 1000 give a subtotal and total of 2000, paid
  // with 2000 and no change. Stock is 8 after that sale, the figure the later edits count from.
  // The administrator's row has no PIN because bootstrap_admin already received it.
  Json doc = {
      {"settings", settings},
      {"users",
       Json::array({{{"id", admin}, {"name", "Dona"}, {"role", "admin"}},
                    {{"id", "g"}, {"name", "Gê"}, {"role", "gerente"}, {"pin", "222222"}},
                    {{"id", "op"}, {"name", "Op"}, {"role", "operador"}, {"pin", "222222"}}})},
      {"products",
       Json::array(
           {{{"id", "p1"}, {"name", "Cerveja"}, {"price", 1000}, {"cost", 600}, {"stock", 8}}})},
      {"sessions",
       Json::array({{{"id", "cx1"}, {"openedAt", 1}, {"opening", 0}, {"moves", Json::array()}}})},
      {"sales",
       Json::array({{{"id", "v1"},
                     {"number", 1},
                     {"at", 2},
                     {"sessionId", "cx1"},
                     {"items", Json::array({{{"productId", "p1"},
                                             {"name", "Cerveja"},
                                             {"cost", 600},
                                             {"qty", 2},
                                             {"price", 1000}}})},
                     {"subtotal", 2000},
                     {"discount", 0},
                     {"fee", 0},
                     {"service", 0},
                     {"total", 2000},
                     {"payments", Json::array({{{"method", "dinheiro"}, {"amount", 2000}}})},
                     {"change", 0},
                     {"delivery", nullptr},
                     {"clientId", ""}}})},
      {"counters", {{"sale", 1}, {"barcode", 0}}},
  };
  got = cmd.run({call("login", {{"userId", admin}, {"pin", "111111"}}),
                 call("save_db", {{"json", doc.dump()}})});
  // This only records a failure, so if the seed is refused the cases after it run on without their
  // sale and report more errors.
  EXPECT_EQ(ok(nullptr), got[1]);
  return admin;
}

// The move's id is built from the sale id, giving "m-r2" for the return and "m-v1" for the
// cancellation.
Json estorno(const std::string& sale_id) {
  return {{"id", "m-" + sale_id}, {"productId", "p1"},   {"qty", 1},          {"type", "estorno"},
          {"cost", 600},          {"note", "Devolução"}, {"saleId", sale_id}, {"at", 3}};
}

// One unit of sale #1 back to stock as return #2, its stock move and number.
void add_return(Json& doc, bool exchange) {
  Json ret = {{"of", "v1"},
              {"ofNumber", 1},
              {"reason", "Quebrada"},
              {"toStock", true},
              {"lines", Json::array({{{"i", 0}, {"qty", 1}}})},
              {"by", "g"}};
  // A plain return leaves the key out instead of storing false.
  if (exchange) ret["exchange"] = true;
  // A return is a sale of its own with negative figures: -1 unit at 1000 gives -1000 in subtotal,
  // total and payment. Sale #1 stays unchanged. The payment method decides whether the money
  // leaves as cash or becomes credit.
  doc["sales"].push_back(
      {{"id", "r2"},
       {"number", 2},
       {"at", 3},
       {"sessionId", "cx1"},
       {"items", Json::array({{{"productId", "p1"}, {"qty", -1}, {"price", 1000}, {"cost", 600}}})},
       {"subtotal", -1000},
       {"discount", 0},
       {"fee", 0},
       {"service", 0},
       {"total", -1000},
       {"payments",
        Json::array({{{"method", exchange ? "troca" : "dinheiro"}, {"amount", -1000}}})},
       {"change", 0},
       {"delivery", nullptr},
       {"clientId", ""},
       {"ret", ret}});
  // This sets the result of 8 + 1 outright, so it holds only for a document still at the seeded
  // stock.
  doc["products"][0]["stock"] = 9;
  // The seed has no "stockMoves". If the loaded document lacks it too, indexing creates a null and
  // push_back turns that into an array.
  doc["stockMoves"].push_back(estorno("r2"));
  doc["counters"]["sale"] = 2;
}

// The new sale #3 of an exchange, paid with the credit.
void add_exchange_sale(Json& doc) {
  // The 1000 paid by "troca" offsets the -1000 that the return booked under the same method, so an
  // exchange of equal value moves no cash.
  doc["sales"].push_back(
      {{"id", "v3"},
       {"number", 3},
       {"at", 4},
       {"sessionId", "cx1"},
       {"items", Json::array({{{"productId", "p1"}, {"qty", 1}, {"price", 1000}, {"cost", 600}}})},
       {"subtotal", 1000},
       {"discount", 0},
       {"fee", 0},
       {"service", 0},
       {"total", 1000},
       {"payments", Json::array({{{"method", "troca"}, {"amount", 1000}}})},
       {"change", 0},
       {"delivery", nullptr},
       {"clientId", ""},
       {"exch", {{"of", "v1"}, {"ofNumber", 1}}}});
  doc["counters"]["sale"] = 3;
}

// Sale #1 cancelled with its stock back and, as for a sale of a closed
// drawer, its cash taken from the open one.
void add_cancel(Json& doc) {
  // Unlike a return, a cancellation edits the existing sale in place and keeps its items and
  // totals. No new number is used, so the counter stays as it is.
  Json& sale = doc["sales"][0];
  sale["canceled"] = true;
  sale["canceledAt"] = 5;
  sale["cancelReason"] = "Cobrado em dobro";
  sale["canceledBy"] = "g";
  // Both units come back: 8 + 2 = 10.
  doc["products"][0]["stock"] = 10;
  doc["stockMoves"].push_back(estorno("v1"));
  // The amount equals the whole cash payment of sale #1.
  doc["sessions"][0]["moves"].push_back({{"type", "sangria"},
                                         {"amount", 2000},
                                         {"note", "Estorno da venda #1"},
                                         {"at", 5},
                                         {"by", "g"}});
}

using Change = std::function<void(Json&)>;
const Change kReturn = [](Json& d) { add_return(d, false); };
// The order matters: add_return sets the sale counter to 2 and add_exchange_sale then sets it to
// 3. Swapped, the counter would end at 2 with sale #3 already present.
const Change kExchange = [](Json& d) {
  add_return(d, true);
  add_exchange_sale(d);
};
const Change kCancel = add_cancel;

}  // namespace

TEST(MoneyActionSaves, AllowedRolesAreStored) {
  // The administrator's cancellation runs with an empty act list stored, which shows that the
  // manager's list does not bind the administrator. The manager's cases cover a missing list and
  // lists naming the act needed, alone or beside another one.
  struct {
    const char* label;
    const char* user;
    Json acts;
    Change change;
  } cases[] = {
      {"admin return", "a", nullptr, kReturn},
      {"admin cancel", "a", Json::array(), kCancel},
      {"manager return, no act list", "g", nullptr, kReturn},
      {"manager exchange, no act list", "g", nullptr, kExchange},
      {"manager cancel, no act list", "g", nullptr, kCancel},
      {"manager return with devolver", "g", Json::array({"devolver"}), kReturn},
      {"manager exchange with devolver", "g", Json::array({"custo", "devolver"}), kExchange},
      {"manager cancel with cancelar", "g", Json::array({"cancelar"}), kCancel},
  };
  for (const auto& c : cases) {
    // Each case has its own driver and seed, so an accepted save cannot change the starting point
    // of the next case.
    test::PdvCmdDriver cmd;
    std::string admin = seed(cmd, c.acts);
    // "a" stands in the table for the administrator's id, which is known only once the seed has
    // run.
    std::string user = std::string(c.user) == "a" ? admin : c.user;
    // The document is read as the administrator before and after, whoever saves it, so both
    // readings show the same view.
    Json doc = stored(cmd, admin);
    c.change(doc);
    EXPECT_EQ(ok(nullptr), save_as(cmd, user, doc)) << c.label;
    Json after = stored(cmd, admin);
    // Sizes and stock are enough to see that the change arrived: an exchange takes the sales from
    // 1 to 3 and the stock from 8 to 9, and a cancellation takes the drawer's moves from 0 to 1.
    EXPECT_EQ(doc["sales"].size(), after["sales"].size()) << c.label;
    EXPECT_EQ(doc["products"][0]["stock"], after["products"][0]["stock"]) << c.label;
    EXPECT_EQ(doc["stockMoves"].size(), after["stockMoves"].size()) << c.label;
    EXPECT_EQ(doc["sessions"][0]["moves"].size(), after["sessions"][0]["moves"].size()) << c.label;
  }
}

TEST(MoneyActionSaves, OthersAreRefusedWithNothingWritten) {
  // Changing nothing but the stock moves makes the refusal come from their own rule, since a
  // changed sale would be refused with the sales text.
  const Change only_move = [](Json& d) { d["stockMoves"].push_back(estorno("v1")); };
  // The acts are stored under "gerente", so the operator stays refused even when both are listed.
  // For the manager each act opens only its own action: "devolver" does not allow a cancellation,
  // nor "cancelar" a return.
  struct {
    const char* label;
    const char* user;
    Json acts;
    Change change;
    std::string want;
  } cases[] = {
      {"operator return", "op", nullptr, kReturn, "Sem permissão para alterar vendas."},
      {"operator cancel", "op", nullptr, kCancel, "Sem permissão para alterar vendas."},
      {"operator estorno move", "op", nullptr, only_move,
       "Sem permissão para alterar movimentações de estoque."},
      {"operator given the acts", "op", Json::array({"cancelar", "devolver"}), kCancel,
       "Sem permissão para alterar vendas."},
      {"manager return, empty list", "g", Json::array(), kReturn, kNoReturn},
      {"manager exchange, custo only", "g", Json::array({"custo"}), kExchange, kNoReturn},
      {"manager cancel, custo only", "g", Json::array({"custo"}), kCancel, kNoCancel},
      {"manager cancel, devolver only", "g", Json::array({"devolver"}), kCancel, kNoCancel},
      {"manager return, cancelar only", "g", Json::array({"cancelar"}), kReturn, kNoReturn},
  };
  for (const auto& c : cases) {
    test::PdvCmdDriver cmd;
    std::string admin = seed(cmd, c.acts);
    Json doc = stored(cmd, admin);
    // The text has to be taken before the change, which edits the same document in place.
    const std::string before = doc.dump();
    c.change(doc);
    EXPECT_EQ(err(c.want), save_as(cmd, c.user, doc)) << c.label;
    // Comparing the whole text also catches a partial write, such as a stock move or counter kept
    // from a save whose sale was refused.
    EXPECT_EQ(before, stored(cmd, admin).dump()) << c.label;
  }
}

}  // namespace pdv
