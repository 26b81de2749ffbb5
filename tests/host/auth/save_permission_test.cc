/*
 * Checks the rules that decide whether a role may store one changed row, together with the
 * discount cap, the PIN format and the waiting time after failed logins. The permission tests
 * build a context from a role and the stored settings, then pass it with a row's old and new value
 * to the check and compare the answer. The discount tests cover the limits read from the settings,
 * the rounding of the cap and its effect on a sale. The throttle test keeps its failures in one
 * AuthState and moves a hand-driven clock, so its steps depend on their order.
 */
#include "auth/save_permission.h"

#include <string>

#include <gtest/gtest.h>

#include "auth/pin_rule.h"
#include "testutil.h"

namespace pdv {
namespace {

// A null pointer becomes "no row". As the old value it makes the case a creation, as the new value
// a deletion.
std::optional<Json> j(const char* text) {
  if (text == nullptr) return std::nullopt;
  return parse_json(text).value();
}

}  // namespace

TEST(CheckSavePermission, RuleMatrix) {
  const char* kSale = R"({"id":"s","items":[{"price":10000,"qty":1}],"discount":0})";
  // Role 0 is the administrator, 1 the manager and 2 the operator. The refusal text is part of
  // each rule, because it shows which rule answered and not merely that one did.
  struct {
    int role;
    // For settings, the manager is judged by which keys differ: "storeName" may change, payment
    // methods, discount limits and permissions may not. When both of the last two differ, the
    // discount text wins. Changing 20 to 20.0 already counts as a difference.
    const char* key;
    // The old value matters as much as the new one. An operator may create a receipt but not
    // change it, may add a delivery to a stored sale but not alter its other fields, and may take
    // a product's stock from 1 to 0 only while the price stays at 5.
    const char* old_value;
    // Discount traces: 5% of 10000 is 500, so 500 passes and 501 fails, and the manager's 20% of 2
    // x 5000 is 2000. When the items are priced 0, a subtotal of 1000 is the base, giving a cap of
    // 50. A stored sale whose discount of 9000 is unchanged is not measured again.
    const char* new_value;
    const char* want;  // "" allowed
  } cases[] = {
      {0, "users", nullptr, "{}", ""},
      {0, "userSecrets", nullptr, R"({"id":"u"})", ""},
      {0, "auditLog", "{}", R"({"a":1})", ""},
      {1, "users", nullptr, "{}", "Sem permissão para alterar operadores."},
      {2, "users", "{}", nullptr, "Sem permissão para alterar operadores."},
      {1, "userSecrets", nullptr, R"({"id":"u"})", "Sem permissão para alterar PINs."},
      {1, "auditLog", "{}", R"({"a":1})", "Sem permissão para alterar o registro de auditoria."},
      {1, "auditLog", nullptr, "{}", ""},
      {0, "auditLog", "{}", nullptr, ""},
      {1, "auditLog", "{}", nullptr, "Sem permissão para alterar o registro de auditoria."},
      {2, "auditLog", "{}", nullptr, "Sem permissão para alterar o registro de auditoria."},
      {2, "auditLog", nullptr, nullptr, "Sem permissão para alterar o registro de auditoria."},
      {1, "products", "{}", nullptr, ""},
      {1, "payables", nullptr, "{}", ""},
      {1, "meta:categories", "[]", "[1]", ""},
      {1, "meta:settings", R"({"storeName":"a"})", R"({"storeName":"b"})", ""},
      {1, "meta:settings", R"({"paymentMethods":[]})", R"({"paymentMethods":[1]})",
       "Só o administrador altera as formas de pagamento."},
      {1, "meta:settings", R"({"permissions":1})", R"({"discountLimits":1})",
       "Só o administrador altera os limites de desconto."},
      {1, "meta:settings", R"({"discountLimits":{"gerente":20}})",
       R"({"discountLimits":{"gerente":20.0}})", "Só o administrador altera os limites de desconto."},
      {1, "meta:settings", nullptr, R"({"permissions":{}})",
       "Só o administrador altera as permissões dos perfis."},
      {1, "sales", "{}", nullptr, ""},
      {2, "heldSales", "{}", nullptr, ""},
      {2, "clients", nullptr, "{}", ""},
      {2, "meta:counters", "{}", R"({"sale":1})", ""},
      {2, "meta:categories", "[]", "[1]", "Sem permissão para alterar os ajustes."},
      {2, "meta:settings", "{}", R"({"a":1})", "Sem permissão para alterar os ajustes."},
      {2, "products", R"({"stock":1,"price":5})", R"({"stock":0,"price":5})", ""},
      {2, "products", R"({"stock":1,"price":5})", R"({"stock":0,"price":6})",
       "Sem permissão para alterar produtos."},
      {2, "products", nullptr, "{}", "Sem permissão para alterar produtos."},
      {2, "products", "{}", nullptr, "Sem permissão para alterar produtos."},
      {2, "sales", nullptr, kSale, ""},
      {2, "sales", nullptr, R"({"canceled":true})", "Sem permissão para alterar vendas."},
      {2, "sales", nullptr, R"({"ret":{}})", "Sem permissão para alterar vendas."},
      {2, "sales", R"({"a":1})", R"({"a":1,"delivery":{"status":"entregue"}})", ""},
      {2, "sales", R"({"a":1})", R"({"a":2})", "Sem permissão para alterar vendas."},
      {2, "sales", "{}", nullptr, "Sem permissão para alterar vendas."},
      {2, "sessions", nullptr, "{}", ""},
      {2, "sessions", "{}", R"({"a":1})", ""},
      {2, "sessions", "{}", nullptr, "Sem permissão para alterar o caixa."},
      {2, "receipts", nullptr, "{}", ""},
      {2, "receipts", "{}", R"({"a":1})", "Sem permissão para alterar recebimentos."},
      {2, "stockMoves", nullptr, R"({"type":"venda"})", ""},
      {2, "stockMoves", nullptr, R"({"type":"abertura"})", ""},
      {2, "products", R"({"stock":0,"cost":250,"price":5})", R"({"stock":20,"cost":300,"price":5})",
       "Sem permissão para alterar produtos."},
      {2, "products", R"({"stock":0,"cost":250,"price":5})", R"({"stock":0,"cost":300,"price":5})",
       "Sem permissão para alterar produtos."},
      {2, "products", R"({"stock":0,"cost":250,"price":5})", R"({"stock":20,"cost":300,"price":6})",
       "Sem permissão para alterar produtos."},
      {2, "stockMoves", nullptr, R"({"type":"estorno"})",
       "Sem permissão para alterar movimentações de estoque."},
      {2, "suppliers", nullptr, "{}", "Sem permissão para alterar fornecedores."},
      {2, "payables", nullptr, "{}", "Sem permissão para alterar contas a pagar."},
      {2, "other", nullptr, "{}", "Sem permissão para alterar este item."},
      // The discount cap: 5 % for the operator, 20 % for the manager.
      {2, "sales", nullptr, R"({"items":[{"price":10000,"qty":1}],"discount":500})", ""},
      {2, "sales", nullptr, R"({"items":[{"price":10000,"qty":1}],"discount":501})",
       "Desconto acima do limite do seu perfil (5%). Peça a um administrador ou gerente."},
      {1, "sales", nullptr, R"({"items":[{"price":5000,"qty":2}],"discount":2000})", ""},
      {1, "sales", nullptr, R"({"items":[{"price":5000,"qty":2}],"discount":2001})",
       "Desconto acima do limite do seu perfil (20%). Peça a um administrador ou gerente."},
      {2, "sales", nullptr, R"({"items":[{"price":0,"qty":1,"free":true}],"subtotal":1000,"discount":51})",
       "Desconto acima do limite do seu perfil (5%). Peça a um administrador ou gerente."},
      {2, "sales", nullptr, R"({"items":[{"price":0,"qty":1}],"subtotal":1000,"discount":50})", ""},
      {2, "sales", R"({"discount":9000,"a":1})", R"({"discount":9000,"a":1,"delivery":null})", ""},
      {0, "sales", nullptr, R"({"items":[{"price":100,"qty":1}],"discount":100})", ""},
  };
  for (const auto& c : cases) {
    // Without settings the default limits apply, 20% for the manager and 5% for the operator.
    PermissionContext ctx = permission_context(c.role, std::nullopt);
    Status got = check_save_permission(ctx, c.key, j(c.old_value), j(c.new_value));
    std::string text = got.ok() ? "" : got.error().text();
    // The values are part of the failure text because many rows share the same role and key.
    EXPECT_EQ(c.want, text) << "role " << c.role << " " << c.key << " "
                            << (c.old_value ? c.old_value : "-") << " -> "
                            << (c.new_value ? c.new_value : "-");
  }
}

TEST(CheckSavePermission, OperatorCostOnlyAsTheOpeningsGiveIt) {
  // The map names the one cost an operator's save may bring for a product, here 290 for "d".
  const OpeningCosts openings = {{"d", 290}};
  // Only the cost is held against the map: stock 49 passes as well as 50. A cost of 291, the
  // string "290" or a missing cost fails, as does the right cost together with a new price.
  // Product "x" has no entry, so its cost may not change at all.
  struct {
    const char* old_value;
    const char* new_value;
    bool allowed;
  } cases[] = {
      {R"({"id":"d","stock":10,"cost":250})", R"({"id":"d","stock":50,"cost":290})", true},
      {R"({"id":"d","stock":10,"cost":250})", R"({"id":"d","stock":49,"cost":290})", true},
      {R"({"id":"d","stock":10,"cost":250})", R"({"id":"d","stock":50,"cost":291})", false},
      {R"({"id":"d","stock":10,"cost":250})", R"({"id":"d","stock":50,"cost":"290"})", false},
      {R"({"id":"d","stock":10,"cost":250})", R"({"id":"d","stock":50})", false},
      {R"({"id":"d","stock":10,"cost":250,"price":5})", R"({"id":"d","stock":50,"cost":290,"price":6})",
       false},
      {R"({"id":"x","stock":10,"cost":250})", R"({"id":"x","stock":50,"cost":290})", false},
  };
  for (const auto& c : cases) {
    PermissionContext ctx = permission_context(kRoleOperator, std::nullopt);
    // The context keeps a pointer, so the map must outlive it. The rule matrix leaves this unset,
    // and there an operator's cost change from 250 to 300 is refused.
    ctx.opening_costs = &openings;
    Status got = check_save_permission(ctx, "products", j(c.old_value), j(c.new_value));
    EXPECT_EQ(c.allowed, got.ok()) << c.new_value;
    if (!got.ok()) {
      EXPECT_EQ("Sem permissão para alterar produtos.", got.error().text()) << c.new_value;
    }
  }
}

TEST(CheckSavePermission, ManagerActsComeFromTheStoredSettings) {
  // Only an array restricts the manager. With no settings, no "acts", or a plain string in place
  // of the list, both actions stay allowed, while an empty array forbids both.
  struct {
    const char* settings;
    bool cancel;
    bool ret;
  } cases[] = {
      {nullptr, true, true},
      {R"({"permissions":{"acts":{"gerente":[]}}})", false, false},
      {R"({"permissions":{"acts":{"gerente":["custo"]}}})", false, false},
      {R"({"permissions":{"acts":{"gerente":["cancelar"]}}})", true, false},
      {R"({"permissions":{"acts":{"gerente":["devolver","cancelar"]}}})", true, true},
      {R"({"permissions":{"acts":{"gerente":"cancelar"}}})", true, true},
      {R"({"permissions":{}})", true, true},
  };
  const std::string no_cancel =
      "Sem permissão: o administrador não liberou o cancelamento de vendas para o seu perfil.";
  const std::string no_return =
      "Sem permissão: o administrador não liberou devolução e troca de itens para o seu perfil.";
  for (const auto& c : cases) {
    PermissionContext ctx = permission_context(kRoleManager, j(c.settings));
    // A cancellation is a change to a stored sale, while the return and the exchange below arrive
    // as new rows. The two paths have separate acts and separate refusal texts.
    Status cancel = check_save_permission(ctx, "sales", j(R"({"a":1})"), j(R"({"a":1,"canceled":true})"));
    Status ret = check_save_permission(ctx, "sales", std::nullopt, j(R"({"ret":{"of":"s"}})"));
    Status exch = check_save_permission(ctx, "sales", std::nullopt, j(R"({"exch":{}})"));
    // A null settings pointer must not be streamed as text, so it gets a printable label.
    const char* label = c.settings ? c.settings : "none";
    EXPECT_EQ(c.cancel ? "" : no_cancel, cancel.ok() ? "" : cancel.error().text()) << label;
    EXPECT_EQ(c.ret ? "" : no_return, ret.ok() ? "" : ret.error().text()) << label;
    // The exchange sale is expected to follow the return's flag, since one act covers both.
    EXPECT_EQ(c.ret ? "" : no_return, exch.ok() ? "" : exch.error().text()) << label;
  }
}

TEST(PermissionContext, DiscountLimitsFallBack) {
  // Each limit falls back by itself. 150 and -1 lie outside 0 to 100 and "3" is not a number, so
  // these give the defaults, but the 100 beside the -1 is kept. Both ends of the range are valid,
  // so 0 means no discount at all and not "unset".
  struct {
    const char* settings;
    double manager;
    double op;
  } cases[] = {
      {nullptr, 20, 5},
      {R"({"discountLimits":{"gerente":150,"operador":"3"}})", 20, 5},
      {R"({"discountLimits":{"gerente":7.5,"operador":0}})", 7.5, 0},
      {R"({"discountLimits":{"gerente":-1,"operador":100}})", 20, 100},
  };
  for (const auto& c : cases) {
    // Both limits are filled in whatever the role, which is why a context made for the operator
    // can be asked for the manager's.
    PermissionContext ctx = permission_context(kRoleOperator, j(c.settings));
    EXPECT_EQ(c.manager, ctx.manager_discount_limit) << (c.settings ? c.settings : "none");
    EXPECT_EQ(c.op, ctx.operator_discount_limit) << (c.settings ? c.settings : "none");
  }
  // 7.5% of 1001 is 75.075, which rounds to 75, so 76 is refused and 75 passes. The message must
  // also show the fraction of the limit instead of cutting it to 7%.
  PermissionContext ctx = permission_context(kRoleManager, j(R"({"discountLimits":{"gerente":7.5}})"));
  Status capped = check_save_permission(ctx, "sales", std::nullopt,
                                        j(R"({"items":[{"price":1001,"qty":1}],"discount":76})"));
  ASSERT_FALSE(capped.ok());
  EXPECT_EQ("Desconto acima do limite do seu perfil (7.5%). Peça a um administrador ou gerente.",
            capped.error().text());
  EXPECT_TRUE(check_save_permission(ctx, "sales", std::nullopt,
                                    j(R"({"items":[{"price":1001,"qty":1}],"discount":75})")).ok());
}

// A limit of 2.3 % on R$ 15,00 allows 35 centavos (34.5 rounded up) on the
// page; binary floating point made the host's cap 34 and refused the sale.
TEST(DiscountCap, AgreesWithExactTenthsOfAPercent) {
  // The loops cover each limit from 0.1% to 100.0% on bases from 1 to 10000. The expected cap uses
  // integers only, so it has no rounding error of its own: 23 tenths on 1500 give (2 x 1500 x 23 +
  // 1000) / 2000 = 35.
  for (int tenths = 1; tenths <= 1000; ++tenths) {
    double limit = tenths / 10.0;
    for (int64_t base = 1; base <= 10000; ++base) {
      // base x tenths / 1000, halves upward.
      int64_t want = (2 * base * tenths + 1000) / 2000;
      int64_t got = discount_cap_cents(limit, base);
      // The test stops at the first mismatch, since a wrong rounding rule could otherwise report a
      // great many failures.
      if (got != want) {
        ADD_FAILURE() << "limit " << limit << " base " << base << ": " << got << " != " << want;
        return;
      }
    }
  }
}

TEST(DiscountCap, SaleAtTheExactCapIsStored) {
  // These cases take the cap through the settings and the sale check. 1.15% of 3000 is 34.5 and
  // allows 35, a limit finer than the tenths tried above. 0.1% of 500 is 0.5 and allows 1, but of
  // 499 it rounds to 0. With no items the subtotal is the base: 29.9% of 9999 is 2989.701, so 2990
  // passes.
  struct {
    const char* limits;
    int role;
    const char* sale;
    bool ok;
  } cases[] = {
      {R"({"operador":2.3})", 2, R"({"items":[{"price":1500,"qty":1}],"discount":35})", true},
      {R"({"operador":2.3})", 2, R"({"items":[{"price":1500,"qty":1}],"discount":36})", false},
      {R"({"gerente":1.15})", 1, R"({"items":[{"price":1000,"qty":3}],"discount":35})", true},
      {R"({"operador":0.1})", 2, R"({"items":[{"price":500,"qty":1}],"discount":1})", true},
      {R"({"operador":0.1})", 2, R"({"items":[{"price":499,"qty":1}],"discount":1})", false},
      {R"({"operador":29.9})", 2, R"({"items":[],"subtotal":9999,"discount":2990})", true},
  };
  for (const auto& c : cases) {
    std::string settings = std::string(R"({"discountLimits":)") + c.limits + "}";
    PermissionContext ctx = permission_context(c.role, j(settings.c_str()));
    Status s = check_save_permission(ctx, "sales", std::nullopt, j(c.sale));
    EXPECT_EQ(c.ok, s.ok()) << c.limits << " " << c.sale << (s.ok() ? "" : ": " + s.error().text());
  }
}

TEST(ValidatePin, AcceptsSixToTwelveAsciiDigitsAfterTrimming) {
  // Spaces at the ends may be Unicode ones, but a space inside is refused. The Arabic-Indic case
  // has six characters in twelve bytes, so a length check alone would accept it and the ASCII
  // digit rule has to refuse it. The first literal is split after \xA0 because the hex escape
  // would otherwise swallow the digits that follow.
  struct {
    const char* typed;
    bool ok;
  } cases[] = {
      {"123456", true},         {" 123456 ", true},        {"\xC2\xA0" "123456\xE3\x80\x80", true},
      {"123456789012", true},   {"12345", false},          {"1234567890123", false},
      {"\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6", false},  // Arabic-Indic digits
      {"12 3456", false},       {"abcdef", false},         {"", false},
  };
  for (const auto& c : cases) {
    // Trimming is a separate step before validation, so the pair is tested as a caller has to use
    // it.
    Status s = validate_pin(trim_unicode_space(c.typed));
    EXPECT_EQ(c.ok, s.ok()) << c.typed;
    if (!s.ok()) {
      EXPECT_EQ("O PIN deve ter de 6 a 12 dígitos (só números).", s.error().text());
    }
  }
}

TEST(AttemptThrottle, LocksFromTheFifthFailureAndDoubles) {
  AuthState auth;
  MonotonicClock::time_point now{};
  // The clock reads "now" by reference, so adding to that variable moves time for the throttle
  // without waiting.
  auth.set_clock([&] { return now; });
  auto fail_times = [&](int n) {
    for (int i = 0; i < n; ++i) record_failed_attempt(auth, "u");
  };
  // Four failures leave the user free, and the fifth starts the first lock of 30 s.
  fail_times(4);
  EXPECT_TRUE(check_attempt_throttle(auth, "u").ok());
  fail_times(1);
  // The advances add up and the remaining time is rounded up to whole seconds. After 601 ms,
  // 29.399 s are left and shown as 30. After 1601 ms, 28.399 s show as 29, and after 29701 ms,
  // 0.299 s show as 1. At 30001 ms the lock is over.
  struct {
    int64_t advance_ms;
    const char* want;
  } steps[] = {{1, "Muitas tentativas. Aguarde 30 s."},
               {600, "Muitas tentativas. Aguarde 30 s."},
               {1000, "Muitas tentativas. Aguarde 29 s."},
               {28100, "Muitas tentativas. Aguarde 1 s."},
               {300, ""}};
  for (const auto& s : steps) {
    now += std::chrono::milliseconds(s.advance_ms);
    Status got = check_attempt_throttle(auth, "u");
    EXPECT_EQ(s.want, got.ok() ? "" : got.error().text()) << s.advance_ms;
  }
  // The failure count outlives an expired lock, so each further failure locks again at once and
  // for twice as long. After 240 s the doubling would give 480, but the wait stops growing at 300.
  int want[] = {60, 120, 240, 300, 300};
  for (int w : want) {
    fail_times(1);
    // One millisecond into the lock the rounding still shows the full wait, and the w seconds
    // added below then end just past it.
    now += std::chrono::milliseconds(1);
    Status got = check_attempt_throttle(auth, "u");
    EXPECT_EQ("Muitas tentativas. Aguarde " + std::to_string(w) + " s.", got.error().text());
    now += std::chrono::seconds(w);
    EXPECT_TRUE(check_attempt_throttle(auth, "u").ok());
  }
  // Failures are counted per user, so another id is not held back.
  EXPECT_TRUE(check_attempt_throttle(auth, "other").ok());
  // Clearing brings the count back to zero, so four new failures are free again. With the old
  // count kept, the first of them would have locked the user.
  clear_failed_attempts(auth, "u");
  fail_times(4);
  EXPECT_TRUE(check_attempt_throttle(auth, "u").ok());
}

}  // namespace pdv
