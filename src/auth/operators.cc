/*
 * Turns stored operator rows into what sign-in needs: the list shown before signing in, the
 * decision on who may set a first PIN, and the session user. read_login_info asks
 * can_setup_first_pin for each operator without a PIN, so the "canSetup" flag in the list follows
 * the same rule that the commands enforce.
 */
#include "auth/operators.h"

#include <set>

#include "store/operator_counts.h"
#include "store/stored_record.h"
#include "store/stored_settings.h"
#include "store/stored_users.h"
#include "store/user_secrets.h"
#include "util/pin_hash.h"

namespace pdv {
namespace {

// Missing settings and a missing "storeName" both give "", so the sign-in list still works before
// a store is set up.
Result<std::string> stored_store_name(Connection& conn) {
  Result<std::optional<Json>> settings = stored_settings(conn);
  if (!settings.ok()) return settings.error();
  if (!settings.value()) return std::string();
  return text_member(*settings.value(), "storeName", "");
}

}  // namespace

Result<std::optional<Json>> user_by_id(Connection& conn, const std::string& id) {
  return stored_record(conn, "users", id);
}

Result<bool> can_setup_first_pin(Connection& conn, const std::string& id) {
  Result<std::optional<Json>> record = user_by_id(conn, id);
  if (!record.ok()) return record.error();
  if (!record.value() || text_member(*record.value(), "role", "") != "admin") return false;
  Result<std::optional<std::string>> hash = user_pin_hash(conn, id);
  if (!hash.ok()) return hash.error();
  if (hash.value()) return false;
  // One administrator with a PIN closes this path for the others, who must then have theirs set by
  // an administrator.
  Result<int64_t> admins = count_admins_with_pin(conn);
  if (!admins.ok()) return admins.error();
  return admins.value() == 0;
}

Result<Json> read_login_info(Connection& conn) {
  Result<std::vector<std::string>> ids = user_ids_with_pin(conn);
  if (!ids.ok()) return ids.error();
  std::set<std::string> with_pin(ids.value().begin(), ids.value().end());
  Result<std::vector<std::string>> stored = stored_user_texts(conn);
  if (!stored.ok()) return stored.error();
  const std::vector<std::string>& rows = stored.value();
  Json users = Json::array();
  for (const std::string& data : rows) {
    Result<Json> parsed = parse_json(data);
    // An unreadable row stays in the list with blank id and name instead of failing the whole
    // sign-in list.
    Json record = parsed.ok() ? std::move(parsed).value() : Json::object();
    std::string id = text_member(record, "id", "");
    bool has_pin = with_pin.count(id) != 0;
    bool can_setup = false;
    // Whoever has a PIN fails the rule anyway, so the extra queries are spared.
    if (!has_pin) {
      Result<bool> rule = can_setup_first_pin(conn, id);
      if (!rule.ok()) return rule.error();
      can_setup = rule.value();
    }
    users.push_back(Json{{"id", id},
                         {"name", text_member(record, "name", "")},
                         {"role", text_member(record, "role", "operador")},
                         {"hasPin", has_pin},
                         {"canSetup", can_setup}});
  }
  Result<std::string> store_name = stored_store_name(conn);
  if (!store_name.ok()) return store_name.error();
  // "hasUsers" counts the stored rows, unreadable ones included, as insert_admin goes by the row
  // count as well.
  return Json{{"users", users}, {"storeName", store_name.value()}, {"hasUsers", !rows.empty()}};
}

// The id is the caller's, not the record's. A missing record or role falls back to "operador",
// never to administrator.
SessionUser session_from_record(const std::string& id, const std::optional<Json>& record) {
  if (!record) return SessionUser{id, "", "operador"};
  return SessionUser{id, text_member(*record, "name", ""), text_member(*record, "role", "operador")};
}

std::string new_operator_id() {
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  for (uint8_t b : random_bytes(8)) {
    // High half first, then low: the byte 0xA7 becomes "a7".
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

}  // namespace pdv
