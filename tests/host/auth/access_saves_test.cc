// The audit log, product costs, carried PINs and the last administrator
// as whole-document saves through pdv-cmd, signed in as each role.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../store/pdv_cmd_driver.h"
#include "store/sqlite.h"

namespace pdv {
namespace {

using test::call;
using test::err;
using test::ok;

// The administrator signs in with the first, the other seeded users with the second; pin_of()
// picks between them.
const char kAdminPin[] = "111111";
const char kOtherPin[] = "222222";
// Refusal texts are compared whole with the program's answer, so a change of wording there fails
// these tests.
const char kNoAudit[] = "Sem permissão para alterar o registro de auditoria.";
const char kNoProducts[] = "Sem permissão para alterar produtos.";
const char kKeepAdmin[] = "Sem permissão: é preciso manter ao menos um administrador com PIN.";
const char kPinRule[] = "O PIN deve ter de 6 a 12 dígitos (só números).";

// One store behind its own driver. "admin" stays empty until seed() fills in the generated id, so
// seed() has to run before any of the methods below.
struct Shop {
  test::PdvCmdDriver cmd;
  std::string admin;

  std::string pin_of(const std::string& id) const { return id == admin ? kAdminPin : kOtherPin; }

  std::string login(const std::string& id) {
    return call("login", {{"userId", id}, {"pin", pin_of(id)}});
  }

  // Reads the whole document back as the administrator. The first answer belongs to the login and
  // the second to the load, whose value is a string of JSON text and therefore needs a parse of
  // its own. A parse failure is recorded and yields an empty object.
  Json stored() {
    std::vector<std::string> got = cmd.run({login(admin), call("load_db")});
    Result<Json> doc = parse_json(test::PdvCmdDriver::value(got[1]).get<std::string>());
    EXPECT_TRUE(doc.ok());
    return doc.ok() ? doc.value() : Json::object();
  }

  // Login and save go in one run so that the save is made as "id"; only the save's answer is
  // returned, ready to compare with ok() or err().
  std::string save_as(const std::string& id, const Json& doc) {
    return cmd.run({login(id), call("save_db", {{"json", doc.dump()}})})[1];
  }
};

// Three package bottles of 20 doses at 6,000 each, the dose product with 10
// units at 250, a beer; a manager "g", an operator "op" and two audit
// entries, stored by the administrator.
void seed(Shop& shop) {
  std::vector<std::string> got =
      shop.cmd.run({call("bootstrap_admin", {{"name", "Dona"}, {"pin", kAdminPin}})});
  // The program chooses this id, so it is read from the answer and then written into the users
  // list below.
  shop.admin = test::PdvCmdDriver::value(got[0])["id"].get<std::string>();
  // The administrator's record carries no "pin", yet later logins use kAdminPin, so the tests rely
  // on this save keeping the PIN set by bootstrap_admin. The audit log is listed newest first, and
  // tests address products, users and entries by their position here.
  Json doc = {
      {"settings", Json::object()},
      {"users",
       Json::array({{{"id", shop.admin}, {"name", "Dona"}, {"role", "admin"}},
                    {{"id", "g"}, {"name", "Gê"}, {"role", "gerente"}, {"pin", kOtherPin}},
                    {{"id", "op"}, {"name", "Op"}, {"role", "operador"}, {"pin", kOtherPin}}})},
      {"products",
       Json::array(
           {{{"id", "gar"},
             {"name", "Cachaça"},
             {"price", 9000},
             {"cost", 6000},
             {"stock", 3},
             {"dose", {{"productId", "dose"}, {"count", 20}}}},
            {{"id", "dose"},
             {"name", "Dose de cachaça"},
             {"price", 800},
             {"cost", 250},
             {"stock", 10}},
            {{"id", "cerv"}, {"name", "Cerveja"}, {"price", 1000}, {"cost", 600}, {"stock", 8}}})},
      {"auditLog", Json::array({{{"id", "a2"},
                                 {"userId", "op"},
                                 {"name", "Op"},
                                 {"action", "Entrou no sistema"},
                                 {"at", 2}},
                                {{"id", "a1"},
                                 {"userId", shop.admin},
                                 {"name", "Dona"},
                                 {"action", "Primeiro acesso: criou o administrador"},
                                 {"at", 1}}})},
  };
  EXPECT_EQ(ok(nullptr), shop.save_as(shop.admin, doc));
}

using Change = std::function<void(Json&)>;

// The front end's rounding of a division of centavos (halves up).
double round_div(double a, double b) { return std::floor((2 * a + b) / (2 * b)); }

// Opens "n" packages of "gar" as the counter does: the package's move,
// the dose product's averaged cost and its move.
void open_bottles(Json& doc, int n, const std::string& first_id) {
  // Positions follow seed(): 0 is the package, 1 the dose product. Growing stockMoves does not
  // move the elements of products, so both references stay valid.
  Json& gar = doc["products"][0];
  Json& dose = doc["products"][1];
  double added = n * 20;
  // A negative stock counts as zero in the average: from -3 units, one package gives 20 * 300 / 20
  // = 300, while the stock itself goes to 17.
  double had = std::max(0.0, dose["stock"].get<double>());
  double unit = round_div(gar["cost"].get<double>(), 20);
  // Needs the cost and stock from before the opening, so it precedes their update. One package
  // into 10 units at 250 gives (2500 + 6000) / 30 = 283.3, kept as 283.
  double avg = round_div(had * dose["cost"].get<double>() + added * unit, had + added);
  gar["stock"] = gar["stock"].get<int>() - n;
  doc["stockMoves"].push_back({{"id", first_id},
                               {"productId", "gar"},
                               {"qty", -n},
                               {"type", "abertura"},
                               {"cost", gar["cost"]},
                               {"note", "Abriu"},
                               {"at", 5}});
  // Set before the dose move is written, because that move records the new average and not the old
  // cost.
  dose["cost"] = static_cast<int64_t>(avg);
  dose["stock"] = dose["stock"].get<int>() + static_cast<int>(added);
  // The suffix keeps the two moves of one opening apart: "m1" for the package, "m1d" for the
  // doses.
  doc["stockMoves"].push_back({{"id", first_id + "d"},
                               {"productId", "dose"},
                               {"qty", added},
                               {"type", "abertura"},
                               {"cost", dose["cost"]},
                               {"note", "De"},
                               {"at", 5}});
}

// Only labels failure messages. The administrator's id is generated, so whatever is not "g" or
// "op" is taken as the administrator.
std::string role_name(const std::string& id) {
  return id == "g" ? "manager" : id == "op" ? "operator" : "admin";
}

}  // namespace

// Tries five edits of the log as each of the three roles, every time in a fresh shop. The
// administrator may make them all; the others may only add an entry.
TEST(AuditLogOnlyGrowsForNonAdministrators, EntriesStayAsTheyWere) {
  const Change add = [](Json& d) {
    Json entry = {
        {"id", "a3"}, {"userId", "op"}, {"name", "Op"}, {"action", "Saiu do sistema"}, {"at", 3}};
    // Goes in front, as the log is newest first; the seeded entries shift to positions 1 and 2.
    d["auditLog"].insert(d["auditLog"].begin(), entry);
  };
  const Change erase_all = [](Json& d) { d["auditLog"] = Json::array(); };
  const Change drop_oldest = [](Json& d) { d["auditLog"].erase(1); };
  // Leaves two entries, as before, so a check of the log's length alone would not notice that "a1"
  // is gone.
  const Change cut_and_add = [&](Json& d) {
    add(d);
    d["auditLog"].erase(2);
  };
  const Change reword = [](Json& d) { d["auditLog"][0]["action"] = "Nada aconteceu"; };
  struct {
    const char* label;
    Change change;
    bool others_may;
  } cases[] = {
      {"new entry", add, true},
      {"log emptied", erase_all, false},
      {"oldest entry dropped", drop_oldest, false},
      {"new entry in place of the oldest", cut_and_add, false},
      {"entry reworded", reword, false},
  };
  for (const auto& c : cases) {
    for (std::string who : {"admin", "g", "op"}) {
      Shop shop;
      seed(shop);
      // The list can only hold a placeholder, since the real id exists after seed(); "who" is a
      // copy, so the list keeps its text.
      if (who == "admin") who = shop.admin;
      Json doc = shop.stored();
      const std::string before = doc.dump();
      c.change(doc);
      bool allowed = who == shop.admin || c.others_may;
      std::string label = std::string(c.label) + " by " + role_name(who);
      EXPECT_EQ(allowed ? ok(nullptr) : err(kNoAudit), shop.save_as(who, doc)) << label;
      Json after = shop.stored()["auditLog"];
      // An accepted save must store the log exactly as sent, and a refused one must leave the
      // earlier log in place.
      EXPECT_EQ(allowed ? doc["auditLog"] : parse_json(before).value()["auditLog"], after) << label;
    }
  }
}

// An operator may change a dose product's cost when the same save holds the opening that explains
// it.
TEST(OperatorCostChangesOnlyFromBottleOpenings, TheOpeningIsStored) {
  // With no units or fewer than none in stock, the old cost of 250 has no weight and the new cost
  // is 300, the price of one dose from the package.
  struct {
    const char* label;
    int dose_stock;
    int packages;
  } cases[] = {
      {"two packages into 10 units", 10, 2},
      {"one package into a negative stock", -3, 1},
      {"one package into an empty product", 0, 1},
  };
  for (const auto& c : cases) {
    Shop shop;
    seed(shop);
    Json doc = shop.stored();
    // The administrator stores the starting stock first, so that the operator's save differs from
    // the store by the opening alone.
    doc["products"][1]["stock"] = c.dose_stock;
    ASSERT_EQ(ok(nullptr), shop.save_as(shop.admin, doc)) << c.label;
    open_bottles(doc, c.packages, "m1");
    EXPECT_EQ(ok(nullptr), shop.save_as("op", doc)) << c.label;
    Json after = shop.stored();
    EXPECT_EQ(doc["products"], after["products"]) << c.label;
    // One move for the package and one for the doses, however many packages were opened.
    EXPECT_EQ(2u, after["stockMoves"].size()) << c.label;
  }
  // Opening 2 packages of 6,000 / 20 into 10 units at 250: round(14500 / 50).
  Shop shop;
  seed(shop);
  Json doc = shop.stored();
  open_bottles(doc, 2, "m1");
  ASSERT_EQ(ok(nullptr), shop.save_as("op", doc));
  EXPECT_EQ(290, shop.stored()["products"][1]["cost"]);
  // A second opening in a later save averages from the stored 290.
  open_bottles(doc, 1, "m2");
  EXPECT_EQ(ok(nullptr), shop.save_as("op", doc));
  // (14500 + 6000) / 70 = 292.9, which rounds to 293.
  EXPECT_EQ(round_div(50 * 290 + 20 * 300, 70), shop.stored()["products"][1]["cost"]);
}

// Each case pairs a cost or price change with an opening that is absent, incomplete or does not
// explain it. The operator must be refused and the store left untouched.
TEST(OperatorCostChangesOnlyFromBottleOpenings, OtherCostChangesAreRefused) {
  const Change every_cost_one = [](Json& d) {
    open_bottles(d, 1, "m1");
    for (Json& p : d["products"]) p["cost"] = 1;
  };
  // The opening itself is right and its average would be 283; only the cost written over it is
  // wrong.
  const Change wrong_average = [](Json& d) {
    open_bottles(d, 1, "m1");
    d["products"][1]["cost"] = 1;
  };
  // The stock drops from 8 to 7 as well, so a stock change by itself must not excuse a new cost.
  const Change cost_without_opening = [](Json& d) {
    d["products"][2]["cost"] = 1;
    d["products"][2]["stock"] = 7;
  };
  const Change other_product_with_opening = [](Json& d) {
    open_bottles(d, 1, "m1");
    d["products"][2]["cost"] = 1;
  };
  // Removes the package's move and puts its stock back to 3, leaving doses that come from no
  // package.
  const Change dose_move_alone = [](Json& d) {
    open_bottles(d, 1, "m1");
    d["stockMoves"].erase(0);
    d["products"][0]["stock"] = 3;
  };
  const Change units_not_matching = [](Json& d) {
    open_bottles(d, 1, "m1");
    d["stockMoves"][1]["qty"] = 1000;
    d["products"][1]["stock"] = 1010;
    // This is the correct average for 1000 units, 302500 / 1010 rounded to 300, so the only thing
    // wrong is that one package holds 20 doses and not 1000.
    d["products"][1]["cost"] = round_div(10 * 250 + 1000 * 300, 1010);
  };
  const Change price_with_opening = [](Json& d) {
    open_bottles(d, 1, "m1");
    d["products"][1]["price"] = 1;
  };
  struct {
    const char* label;
    Change change;
  } cases[] = {
      {"every cost set to 1 beside an opening", every_cost_one},
      {"dose cost not the average", wrong_average},
      {"cost changed with stock, no opening", cost_without_opening},
      {"another product's cost beside an opening", other_product_with_opening},
      {"dose move without the package's", dose_move_alone},
      {"dose units not the package's count", units_not_matching},
      {"dose price changed beside an opening", price_with_opening},
  };
  for (const auto& c : cases) {
    Shop shop;
    seed(shop);
    Json doc = shop.stored();
    const std::string before = doc.dump();
    c.change(doc);
    EXPECT_EQ(err(kNoProducts), shop.save_as("op", doc)) << c.label;
    // Compares the whole document, so a partly applied save would show up too.
    EXPECT_EQ(before, shop.stored().dump()) << c.label;
    // The manager sends the very same document and succeeds, which shows that the refusal comes
    // from the role and not from a malformed document.
    EXPECT_EQ(ok(nullptr), shop.save_as("g", doc)) << c.label << " by the manager";
  }
  // The same opening saved again cannot carry a new cost: its moves are stored.
  Shop shop;
  seed(shop);
  Json doc = shop.stored();
  open_bottles(doc, 1, "m1");
  // After this save "m1" and "m1d" are in the store, so the next save brings no new opening to
  // account for its cost of 1.
  ASSERT_EQ(ok(nullptr), shop.save_as("op", doc));
  doc["products"][1]["cost"] = 1;
  EXPECT_EQ(err(kNoProducts), shop.save_as("op", doc));
}

// A save that leaves the settings member out would delete the stored
// settings, and the discount caps would fall back to their defaults.
TEST(SaveWithoutSettings, NeitherAnOperatorNorAManagerDropsTheStoredSettings) {
  // Both roles are tried on one shop, since a refused save must leave the settings there for the
  // next case.
  Shop shop;
  seed(shop);
  Json doc = shop.stored();
  doc["settings"] = {{"discountLimits", {{"gerente", 10}, {"operador", 2}}},
                     {"permissions", {{"acts", {{"gerente", Json::array({"cancelar"})}}}}},
                     {"shopName", "Adega"}};
  ASSERT_EQ(ok(nullptr), shop.save_as(shop.admin, doc));
  Json settings = shop.stored()["settings"];
  // Confirms that the settings were stored in full; otherwise the comparisons after each refusal
  // would prove little.
  ASSERT_EQ(doc["settings"], settings);
  Json without = shop.stored();
  // The member is absent here, not empty, and its absence must be treated as a change to the
  // settings.
  without.erase("settings");
  // The same document meets a different refusal by role: the operator may not change settings at
  // all, while the manager is stopped because the discount limits would go.
  struct {
    const char* id;
    const char* text;
  } cases[] = {
      {"op", "Sem permissão para alterar os ajustes."},
      {"g", "Só o administrador altera os limites de desconto."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(err(c.text), shop.save_as(c.id, without)) << role_name(c.id);
    EXPECT_EQ(settings, shop.stored()["settings"]) << role_name(c.id);
  }
}

// The administrator saves each change to the users, including their own removal. It passes only if
// the result still holds an administrator with a valid PIN.
TEST(LastAdministratorWithPin, IsNeitherDemotedNorDeleted) {
  const Change demote = [](Json& d) { d["users"][0]["role"] = "gerente"; };
  const Change remove = [](Json& d) { d["users"].erase(0); };
  // Position 2 is "op", who already has a PIN from seed(), so the shop keeps a usable
  // administrator when the first one steps down.
  const Change promote_then_demote = [](Json& d) {
    d["users"][2]["role"] = "admin";
    d["users"][0]["role"] = "operador";
  };
  const Change new_admin_without_pin = [](Json& d) {
    d["users"].push_back({{"id", "n"}, {"name", "Novo"}, {"role", "admin"}});
    d["users"].erase(0);
  };
  // Five digits fall short of the minimum of six, so this PIN counts as none.
  const Change new_admin_with_bad_pin = [](Json& d) {
    d["users"].push_back({{"id", "n"}, {"name", "Novo"}, {"role", "admin"}, {"pin", "12345"}});
    d["users"].erase(0);
  };
  // Six digits once trimmed, so the blanks around them do not stop the replacement.
  const Change new_admin_with_pin = [](Json& d) {
    d["users"].push_back({{"id", "n"}, {"name", "Novo"}, {"role", "admin"}, {"pin", " 333333 "}});
    d["users"].erase(0);
  };
  struct {
    const char* label;
    Change change;
    bool allowed;
  } cases[] = {
      {"the only administrator demoted", demote, false},
      {"the only administrator deleted", remove, false},
      {"an operator with a PIN made administrator", promote_then_demote, true},
      {"replaced by an administrator without a PIN", new_admin_without_pin, false},
      {"replaced by one whose PIN breaks the rule", new_admin_with_bad_pin, false},
      {"replaced by an administrator with a PIN", new_admin_with_pin, true},
  };
  for (const auto& c : cases) {
    Shop shop;
    seed(shop);
    Json doc = shop.stored();
    const std::string before = doc.dump();
    c.change(doc);
    EXPECT_EQ(c.allowed ? ok(nullptr) : err(kKeepAdmin), shop.save_as(shop.admin, doc)) << c.label;
    // Checked for refusals only: after an accepted change the first administrator is demoted or
    // gone, and stored() signs in as that user.
    if (!c.allowed) {
      EXPECT_EQ(before, shop.stored().dump()) << c.label;
      // The recovery key still has an administrator to reset.
      std::vector<std::string> got = shop.cmd.run(
          {shop.login(shop.admin), call("generate_recovery_key", {{"pin", kAdminPin}})});
      // The key is made while signed in, then used in a separate run without a login, as someone
      // who forgot the PIN would do.
      std::string key = test::PdvCmdDriver::value(got[1]).get<std::string>();
      got = shop.cmd.run(
          {call("reset_admin_pin", {{"userId", shop.admin}, {"key", key}, {"pin", "444444"}})});
      EXPECT_EQ(shop.admin, test::PdvCmdDriver::value(got[0])["id"]) << c.label;
    }
  }
  // Others never reach the rule: operators are the administrator's.
  for (const char* who : {"g", "op"}) {
    Shop shop;
    seed(shop);
    Json doc = shop.stored();
    demote(doc);
    EXPECT_EQ(err("Sem permissão para alterar operadores."), shop.save_as(who, doc)) << who;
  }
}

// A new user's PIN arrives inside the saved document. Blanks at its ends are removed before the
// rule applies, but a blank between digits still breaks it.
TEST(CarriedPinIsTrimmed, SignsInWithTheDigitsAlone) {
  struct {
    const char* label;
    const char* carried;
    const char* typed;
    bool signs_in;
  } cases[] = {
      {"blanks around", "  333333 ", "333333", true},
      {"tab and no-break space", "\t333333\u00a0", "333333", true},
      {"five digits", " 33333 ", "33333", false},
      {"blank inside", "333 333", "333 333", false},
  };
  for (const auto& c : cases) {
    Shop shop;
    seed(shop);
    Json doc = shop.stored();
    doc["users"].push_back(
        {{"id", "n"}, {"name", "Nova"}, {"role", "operador"}, {"pin", c.carried}});
    // The save succeeds in all four cases; a PIN that breaks the rule does not block it, and the
    // user is simply left without one.
    EXPECT_EQ(ok(nullptr), shop.save_as(shop.admin, doc)) << c.label;
    std::vector<std::string> got =
        shop.cmd.run({call("login", {{"userId", "n"}, {"pin", c.typed}})});
    if (c.signs_in) {
      EXPECT_EQ("n", test::PdvCmdDriver::value(got[0])["id"]) << c.label;
    } else {
      // The answer speaks of a missing PIN rather than a wrong one, which shows that nothing was
      // stored from the bad text.
      EXPECT_EQ(err("Este operador ainda não tem PIN. Peça ao administrador para cadastrá-lo."),
                got[0])
          << c.label;
    }
  }
}

// The same trimming for a PIN found in a user row written straight into the database, past
// save_db.
TEST(CarriedPinIsTrimmed, LegacyRowsToo) {
  struct {
    const char* label;
    const char* pin;
    // Empty when the login should succeed, otherwise the expected error text.
    std::string want;
  } cases[] = {
      {"blanks around", " 246810  ", ""},
      {"too short", "1234", "PIN_SETUP_REQUIRED"},
  };
  for (const auto& c : cases) {
    test::PdvCmdDriver cmd;
    // A first run creates the database with its tables, which the direct INSERT below needs.
    ASSERT_EQ(1u, cmd.run({call("session_user")}).size());
    {
      // The inner block closes this connection before pdv-cmd opens the file again.
      Result<std::unique_ptr<Connection>> conn = Connection::open(cmd.db_path(), 1000);
      ASSERT_OK(conn);
      Json record = {{"id", "u1"}, {"name", "Ana"}, {"role", "admin"}, {"pin", c.pin}};
      // The version is set back to 1 so that the next run meets an old store. The record is pasted
      // between single quotes, which works as long as its values hold no apostrophe.
      ASSERT_OK(
          conn.value()->exec("INSERT INTO users (id, pos, data, name, role) VALUES ('u1', 0, '" +
                             record.dump() + "', 'Ana', 'admin'); PRAGMA user_version = 1;"));
    }
    // Both cases type the same PIN. For "1234" the answer asks for a PIN to be set up, so the
    // short one was not taken over.
    std::vector<std::string> got = cmd.run({call("login", {{"userId", "u1"}, {"pin", "246810"}})});
    if (c.want.empty()) {
      EXPECT_EQ("u1", test::PdvCmdDriver::value(got[0])["id"]) << c.label;
    } else {
      EXPECT_EQ(err(c.want), got[0]) << c.label;
    }
  }
}

}  // namespace pdv
