/*
 * Judges a save by setting the PINs already stored against the operator list it sends. The stored
 * side comes from two queries on the connection, the sent side from the JSON, where a record may
 * bring its own PIN. The first administrator found with either ends the search, and a failed query
 * is returned as its own error.
 */
#include "auth/admin_kept.h"

#include <set>
#include <string>

#include "store/operator_counts.h"
#include "store/sqlite.h"
#include "store/user_secrets.h"
#include "util/pin_hash.h"
#include "util/pin_text.h"

namespace pdv {
namespace {

// A PIN the save itself brings: a plain one that passes the PIN rule, or a
// hash taken over from a backup.
bool carries_pin(const Json& record) {
  auto pin = record.find("pin");
  // A non-empty plain PIN decides alone: if it fails the rule, a pinHash beside it is not tried.
  if (pin != record.end() && pin->is_string() && !pin->get_ref<const std::string&>().empty()) {
    return trimmed_pin(pin->get_ref<const std::string&>()).ok();
  }
  auto hash = record.find("pinHash");
  return hash != record.end() && hash->is_string() &&
         pin_hash_acceptable(hash->get_ref<const std::string&>());
}

}  // namespace

Status check_admin_kept(Connection& conn, const Json& document) {
  Result<int64_t> before = count_admins_with_pin(conn);
  if (!before.ok()) return before.error();
  if (before.value() == 0) return Status::Ok();
  Result<std::vector<std::string>> ids = user_ids_with_pin(conn);
  if (!ids.ok()) return ids.error();
  std::set<std::string> with_pin(ids.value().begin(), ids.value().end());
  // A document without a users array is read as this empty list, so it ends in the refusal below.
  static const Json kNoUsers = Json::array();
  const Json* users = &kNoUsers;
  if (document.is_object()) {
    auto found = document.find("users");
    if (found != document.end() && found->is_array()) users = &*found;
  }
  for (const Json& u : *users) {
    if (!u.is_object() || text_member(u, "role") != "admin") continue;
    auto id = u.find("id");
    if (id == u.end() || !id->is_string()) continue;
    if (with_pin.count(id->get<std::string>()) != 0 || carries_pin(u)) return Status::Ok();
  }
  return Error::Denied("Sem permissão: é preciso manter ao menos um administrador com PIN.");
}

}  // namespace pdv
