/*
 * Judges one record change of a save and answers Ok or a refusal text. check_save_permission is
 * the entry: the administrator passes at once, a manager meets only the settings and sale rules,
 * and every other role goes to operator_rules, which refuses what it does not name. An absent old
 * value means an insert and an absent new value a delete, and that pair travels unchanged through
 * the helpers. permission_context must first turn the stored settings into the limits and flags
 * the rules read. Nothing is kept between calls.
 */
#include "auth/save_permission.h"

#include <charconv>
#include <cmath>

#include "json/json_strict_equal.h"

namespace pdv {
namespace {

enum class Change { kInsert, kChange, kDelete };

// The new value is tested first, so a pair with both sides absent counts as a delete. Two present
// values give kChange even when they are equal.
Change change_of(const std::optional<Json>& old_value, const std::optional<Json>& new_value) {
  if (!new_value) return Change::kDelete;
  return old_value ? Change::kChange : Change::kInsert;
}

Error refuse(std::string_view key) {
  return Error::Denied("Sem permissão para alterar " + permission_noun(key) + ".");
}

// Only a JSON true counts: a missing record, a record that is no object, a missing member, or a
// value such as 1 or "true" all give false.
bool is_true(const std::optional<Json>& record, const char* member) {
  if (!record || !record->is_object()) return false;
  auto it = record->find(member);
  return it != record->end() && it->is_boolean() && it->get<bool>();
}

// The audit log only grows for everyone but the administrator: a new entry
// passes, a changed or deleted one does not.
bool audit_entry_added(const std::optional<Json>& old_value, const std::optional<Json>& new_value) {
  return !old_value && new_value.has_value();
}

// Presence alone counts, whatever the value, unlike is_true.
bool has_member(const std::optional<Json>& record, const char* member) {
  return record && record->is_object() && record->contains(member);
}

// A missing or non-numeric member counts as 0, so an item without "qty" adds nothing to the base
// in discount_cap.
double number_or_zero(const Json& record, const char* member) {
  auto it = record.find(member);
  return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

// A limit outside 0 to 100 is replaced, not clamped: 150 with a fallback of 20 gives 20, not 100.
double limit_or(const Json* limits, const char* role, double fallback) {
  if (limits == nullptr || !limits->is_object()) return fallback;
  auto it = limits->find(role);
  if (it == limits->end() || !it->is_number()) return fallback;
  double v = it->get<double>();
  return std::isfinite(v) && v >= 0 && v <= 100 ? v : fallback;
}

// Null in gives null out, so lookups can be nested without a test at each level, as
// permission_context does. The result points into "value" and is good only while that tree lives
// unchanged.
const Json* member_of(const Json* value, const char* member) {
  if (value == nullptr || !value->is_object()) return nullptr;
  auto it = value->find(member);
  return it == value->end() ? nullptr : &*it;
}

// The manager may not touch three settings; the first that differs is named.
Status manager_settings(const std::optional<Json>& old_value,
                        const std::optional<Json>& new_value) {
  static const struct {
    const char* member;
    const char* phrase;
  } kProtected[] = {
      {"discountLimits", "os limites de desconto"},
      {"paymentMethods", "as formas de pagamento"},
      {"permissions", "as permissões dos perfis"},
  };
  for (const auto& p : kProtected) {
    const Json* a = member_of(old_value ? &*old_value : nullptr, p.member);
    const Json* b = member_of(new_value ? &*new_value : nullptr, p.member);
    // Absent on both sides is no change, but absent on one side is. Deleting a settings record
    // that holds one of these members is therefore refused too.
    bool same = (a == nullptr && b == nullptr) || (a && b && json_strict_equal(*a, *b));
    if (!same) return Error::Denied(std::string("Só o administrador altera ") + p.phrase + ".");
  }
  return Status::Ok();
}

// Compares the discount in centavos with the role's share of the sale's base. Items of 1000 x 2
// and 500 x 1 give a base of 2500; at 5 percent the cap is 125, so a discount of 125 passes and
// 126 is refused.
Status discount_cap(const PermissionContext& ctx, const Json& sale) {
  if (!sale.is_object()) return Status::Ok();
  auto discount = sale.find("discount");
  if (discount == sale.end() || !discount->is_number() || discount->get<double>() <= 0) {
    return Status::Ok();
  }
  double base = 0;
  auto items = sale.find("items");
  if (items != sale.end() && items->is_array()) {
    for (const Json& item : *items) {
      if (item.is_object()) base += number_or_zero(item, "price") * number_or_zero(item, "qty");
    }
  }
  // The stated subtotal serves only when the items give no positive sum. Writing the test as
  // !(base > 0) also catches a NaN sum, which base <= 0 would let through.
  if (items == sale.end() || !items->is_array() || items->empty() || !(base > 0)) {
    base = number_or_zero(sale, "subtotal");
  }
  // Every role code but the manager's gets the operator limit; the administrator never arrives
  // here through check_save_permission.
  double limit = ctx.role_code == kRoleManager ? ctx.manager_discount_limit
                                               : ctx.operator_discount_limit;
  // The base is rounded to whole centavos first, since a fractional "qty" can leave a fraction.
  // The discount itself is not rounded, so 125.5 exceeds a cap of 125.
  if (discount->get<double>() > static_cast<double>(discount_cap_cents(limit, std::llround(base)))) {
    return Error::Denied("Desconto acima do limite do seu perfil (" + limit_text(limit) +
                         "%). Peça a um administrador ou gerente.");
  }
  return Status::Ok();
}

// Shared by both roles: the manager's cancel and return switches come first, then the discount cap
// that managers and operators have in common.
Status sale_rules(const PermissionContext& ctx, const std::optional<Json>& old_value,
                  const std::optional<Json>& new_value) {
  Change change = change_of(old_value, new_value);
  if (ctx.role_code == kRoleManager) {
    if (change == Change::kDelete) return Status::Ok();
    // Only the step to canceled needs the permission; a sale already canceled can be saved again.
    // For an insert the old value is absent and reads as not canceled, so a sale that arrives
    // canceled is caught as well.
    if (!ctx.manager_may_cancel && is_true(new_value, "canceled") && !is_true(old_value, "canceled")) {
      return Error::Denied(
          "Sem permissão: o administrador não liberou o cancelamento de vendas para o seu perfil.");
    }
    if (change == Change::kInsert && !ctx.manager_may_return &&
        (has_member(new_value, "ret") || has_member(new_value, "exch"))) {
      return Error::Denied(
          "Sem permissão: o administrador não liberou devolução e troca de itens para o seu "
          "perfil.");
    }
  }
  // kInsert guarantees that new_value is present, which makes the dereference valid.
  if (change == Change::kInsert) return discount_cap(ctx, *new_value);
  return Status::Ok();
}

// True when an operator's change of product "old_value" sets the cost
// that this save's bottle openings give it, touching nothing but "stock"
// and "cost".
bool opening_cost_change(const PermissionContext& ctx, const Json& old_value,
                         const Json& new_value) {
  if (ctx.opening_costs == nullptr || !old_value.is_object() || !new_value.is_object()) return false;
  auto id = new_value.find("id");
  auto cost = new_value.find("cost");
  if (id == new_value.end() || !id->is_string() || cost == new_value.end() || !cost->is_number()) {
    return false;
  }
  // The id comes from the new record, yet an operator cannot borrow another product's cost by
  // changing it: "id" stays in the comparison at the end, so a differing id fails there.
  auto allowed = ctx.opening_costs->find(id->get<std::string>());
  // The cost must equal the computed one exactly, with no tolerance, so both sides have to arrive
  // at the same double.
  if (allowed == ctx.opening_costs->end() || cost->get<double>() != allowed->second) return false;
  // Copies, because erase would otherwise alter the caller's records.
  Json a = old_value;
  Json b = new_value;
  for (const char* f : {"stock", "cost"}) {
    a.erase(f);
    b.erase(f);
  }
  return json_strict_equal(a, b);
}

// A list of what is allowed: each key has its own branch, and a key without one reaches the
// refusal at the end. A new kind of record is thus closed to operators until a branch is added.
Status operator_rules(const PermissionContext& ctx, const std::string& key,
                      const std::optional<Json>& old_value, const std::optional<Json>& new_value) {
  Change change = change_of(old_value, new_value);
  // For "auditLog" this is reached from check_save_permission only with a new entry; changes and
  // deletions were refused there before the role split.
  if (key == "heldSales" || key == "clients" || key == "auditLog" || key == "meta:counters") {
    return Status::Ok();
  }
  if (key == "products") {
    if (change == Change::kChange && only_field_changed(old_value, new_value, "stock")) {
      return Status::Ok();
    }
    // Opening a bottle at the counter also averages the dose product's cost.
    if (change == Change::kChange && opening_cost_change(ctx, *old_value, *new_value)) {
      return Status::Ok();
    }
    return refuse(key);
  }
  if (key == "sales") {
    if (change == Change::kInsert) {
      if (is_true(new_value, "canceled") || has_member(new_value, "ret")) return refuse(key);
      return sale_rules(ctx, old_value, new_value);
    }
    // Compares the whole sale apart from "delivery", so a change that also alters the total or the
    // items falls through to the refusal.
    if (change == Change::kChange && only_field_changed(old_value, new_value, "delivery")) {
      return sale_rules(ctx, old_value, new_value);
    }
    return refuse(key);
  }
  // An operator may open and update a session but not remove one.
  if (key == "sessions") return change == Change::kDelete ? refuse(key) : Status::Ok();
  if (key == "receipts") return change == Change::kInsert ? Status::Ok() : refuse(key);
  if (key == "stockMoves") {
    // A delete has no new value, so "type" is null and the move is refused without a separate
    // test.
    const Json* type = member_of(new_value ? &*new_value : nullptr, "type");
    // A sale's moves, and the bottle opened at the counter when a dose runs short.
    bool counter_move = type != nullptr && type->is_string() &&
                        (type->get<std::string>() == "venda" || type->get<std::string>() == "abertura");
    return change == Change::kInsert && counter_move ? Status::Ok() : refuse(key);
  }
  return refuse(key);
}

// floor(a / b) for b > 0.
__int128 floor_div(__int128 a, __int128 b) {
  // C++ division truncates toward zero, so a negative quotient with a remainder needs one less: -7
  // / 2 gives -3 with remainder -1, and the floor is -4.
  __int128 q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

// Works in integers: 7.5 percent of 333 becomes 75 / 1000 of 333, that is 24.975, and gives 25. A
// half goes up: 5 percent of 50 is 2.5 and gives 3.
int64_t discount_cap_cents(double limit, int64_t base_cents) {
  // The limit as the decimal fraction its text shows (2.3 is 23/10, not the
  // binary 2.29999...), so the cap does not lose a centavo that the page's
  // exact percentage gives.
  std::string text = limit_text(limit);
  size_t point = text.find('.');
  std::string digits = point == std::string::npos ? text : text.substr(0, point) + text.substr(point + 1);
  size_t scale = point == std::string::npos ? 0 : text.size() - point - 1;
  // The text of a negative or non-finite limit is not plain digits, so it takes the floating-point
  // formula. The size bounds keep num below 10^30 and den at no more than 10^22, both within 128
  // bits.
  if (!std::isfinite(limit) || limit < 0 || scale > 20 || digits.size() > 30) {
    return static_cast<int64_t>(std::floor(limit * static_cast<double>(base_cents) / 100 + 0.5));
  }
  __int128 num = 0;
  for (char c : digits) num = num * 10 + (c - '0');
  // 100 stands for the percent, and each decimal place adds a zero to match the point dropped from
  // the digits.
  __int128 den = 100;
  for (size_t i = 0; i < scale; ++i) den *= 10;
  // base x num / den rounded to the nearest centavo, halves upward.
  return static_cast<int64_t>(floor_div(2 * static_cast<__int128>(base_cents) * num + den, 2 * den));
}

std::string limit_text(double limit) {
  char buf[64];
  // Without a precision, to_chars writes the shortest digits that read back as the same double.
  // The fixed format keeps out an exponent, which discount_cap_cents could not split at the point.
  auto r = std::to_chars(buf, buf + sizeof buf, limit, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string permission_noun(std::string_view key) {
  static const struct {
    const char* key;
    const char* noun;
  } kNouns[] = {
      {"sales", "vendas"},           {"users", "operadores"},
      {"clients", "clientes"},       {"products", "produtos"},
      {"sessions", "o caixa"},       {"receipts", "recebimentos"},
      {"payables", "contas a pagar"}, {"auditLog", "o registro de auditoria"},
      {"suppliers", "fornecedores"}, {"heldSales", "comandas"},
      {"stockMoves", "movimentações de estoque"}, {"userSecrets", "PINs"},
  };
  for (const auto& n : kNouns) {
    if (key == n.key) return n.noun;
  }
  // Searching from position 0 makes this a prefix test, so "meta:settings" and "meta:counters"
  // share one noun.
  if (key.rfind("meta:", 0) == 0) return "os ajustes";
  return "este item";
}

// Copies plain numbers and flags out of "settings", so the context does not depend on that value
// afterwards. opening_costs stays null, and while it is null opening_cost_change refuses every
// cost change.
PermissionContext permission_context(int role_code, const std::optional<Json>& settings) {
  PermissionContext ctx;
  ctx.role_code = role_code;
  const Json* s = settings ? &*settings : nullptr;
  const Json* limits = member_of(s, "discountLimits");
  ctx.manager_discount_limit = limit_or(limits, "gerente", 20);
  ctx.operator_discount_limit = limit_or(limits, "operador", 5);
  const Json* acts = member_of(member_of(member_of(s, "permissions"), "acts"), "gerente");
  // A list that is present replaces both defaults: an empty one turns both rights off, and one
  // with only "cancelar" allows canceling but not returns. Anything but an array leaves both on.
  if (acts != nullptr && acts->is_array()) {
    auto holds = [&](const char* act) {
      for (const Json& a : *acts) {
        if (a.is_string() && a.get<std::string>() == act) return true;
      }
      return false;
    };
    ctx.manager_may_cancel = holds("cancelar");
    ctx.manager_may_return = holds("devolver");
  }
  return ctx;
}

// Equal values pass too, as does a field merely added or removed. Values that are not objects are
// compared whole.
bool only_field_changed(const std::optional<Json>& old_value,
                        const std::optional<Json>& new_value, std::string_view field) {
  if (!old_value || !new_value) return false;
  Json a = *old_value;
  Json b = *new_value;
  if (a.is_object()) a.erase(std::string(field));
  if (b.is_object()) b.erase(std::string(field));
  return json_strict_equal(a, b);
}

// The order matters: the user and audit log tests stand before the role split, because the manager
// branch ends by allowing every key it does not name.
Status check_save_permission(const PermissionContext& ctx, const std::string& key,
                             const std::optional<Json>& old_value,
                             const std::optional<Json>& new_value) {
  if (ctx.role_code == kRoleAdmin) return Status::Ok();
  if (key == "users" || key == "userSecrets") return refuse(key);
  if (key == "auditLog" && !audit_entry_added(old_value, new_value)) return refuse(key);
  if (ctx.role_code == kRoleManager) {
    if (key == "meta:settings") return manager_settings(old_value, new_value);
    if (key == "sales") return sale_rules(ctx, old_value, new_value);
    return Status::Ok();
  }
  return operator_rules(ctx, key, old_value, new_value);
}

}  // namespace pdv
