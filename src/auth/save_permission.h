// The permission rules applied to every change of a save.
#ifndef PDV_AUTH_SAVE_PERMISSION_H_
#define PDV_AUTH_SAVE_PERMISSION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/opening_costs.h"
#include "auth/session.h"
#include "json/json.h"
#include "util/result.h"

namespace pdv {

// What the rules know besides the change itself: the signed-in role and
// what the stored settings (as before this save) allow the roles.
struct PermissionContext {
  int role_code = kRoleOperator;
  // settings.permissions.acts.gerente holds "cancelar" / "devolver"; both
  // true when that list is absent.
  bool manager_may_cancel = true;
  bool manager_may_return = true;
  // settings.discountLimits, percent of the subtotal.
  double manager_discount_limit = 20;
  double operator_discount_limit = 5;
  // The dose costs this save's bottle openings give (opening_costs); the
  // only cost changes an operator may make. None until the save asks.
  const OpeningCosts* opening_costs = nullptr;
};

// The context for "role_code" from the stored settings value (none when
// there is no row or it does not parse). Never from the document being
// saved: a save that edits these settings is judged by the old ones.
PermissionContext permission_context(int role_code, const std::optional<Json>& settings);

// Allowed, or a refusal text (kDenied). Pure: reads only its arguments.
Status check_save_permission(const PermissionContext& ctx, const std::string& key,
                             const std::optional<Json>& old_value,
                             const std::optional<Json>& new_value);

// Both present and strictly equal once "field" is removed from each.
bool only_field_changed(const std::optional<Json>& old_value,
                        const std::optional<Json>& new_value, std::string_view field);

// The noun of the generic refusal for "key" ("vendas", "os ajustes", ...).
std::string permission_noun(std::string_view key);

// The discount cap in centavos for "limit" percent of "base_cents": the
// limit taken as the exact decimal its shortest text shows, the product
// rounded to the nearest centavo with halves upward (the page's rule).
int64_t discount_cap_cents(double limit, int64_t base_cents);

// The shortest decimal text of a limit: 20 gives "20", 7.5 gives "7.5".
std::string limit_text(double limit);

}  // namespace pdv

#endif  // PDV_AUTH_SAVE_PERMISSION_H_
