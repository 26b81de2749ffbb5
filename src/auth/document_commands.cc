#include "auth/document_commands.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "auth/admin_kept.h"
#include "auth/opening_costs.h"
#include "auth/save_permission.h"
#include "auth/session.h"
#include "store/change_write.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/page_revisions.h"
#include "store/save_parts.h"
#include "store/store_damage.h"
#include "store/store_shadow.h"
#include "store/stored_settings.h"
#include "store/user_secrets.h"

namespace pdv {
namespace {

// "text" as a decimal integer from 0 up: digits alone, within 64 bits.
std::optional<int64_t> decimal_integer(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  int64_t value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// The operators a change set leaves: the stored ones, less those it
// deletes or puts again, then those it puts.
Result<Json> users_after_changes(Connection& conn, std::string_view put, std::string_view layout) {
  Result<Json> sent = parse_root_members(put, {"users"});
  if (!sent.ok()) return sent.error();
  Result<Json> shape = parse_json(layout);
  if (!shape.ok()) return shape.error();
  std::set<std::string> replaced;
  const Json* del = nullptr;
  if (shape.value().is_object() && shape.value().contains("del") && shape.value()["del"].is_object() &&
      shape.value()["del"].contains("users")) {
    del = &shape.value()["del"]["users"];
  }
  for (size_t i = 0; del != nullptr && del->is_array() && i < del->size(); ++i) {
    if ((*del)[i].is_string()) replaced.insert((*del)[i].get<std::string>());
  }
  Json users = Json::array();
  auto list = sent.value().find("users");
  const bool puts = list != sent.value().end() && list->is_array();
  for (size_t i = 0; puts && i < list->size(); ++i) {
    const Json& u = (*list)[i];
    if (u.is_object() && u.contains("id") && u["id"].is_string()) replaced.insert(u["id"].get<std::string>());
  }
  Result<std::vector<std::pair<std::string, std::string>>> rows = user_rows(conn);
  if (!rows.ok()) return rows.error();
  for (const auto& [id, data] : rows.value()) {
    if (replaced.count(id) != 0) continue;
    Result<Json> record = parse_json(data);
    if (record.ok()) users.push_back(std::move(record).value());
  }
  if (puts) {
    for (const Json& u : *list) users.push_back(u);
  }
  return Json{{"users", std::move(users)}};
}

// The rules that look at the save as a whole besides the change at hand:
// the sent document is parsed only when one of them needs it, which a
// save of sales and stock never does.
class SaveRules {
 public:
  // "sent" gives the document as sent with only the list it names.
  using SentList = std::function<Result<Json>(Connection& conn, std::string_view key)>;
  SaveRules(Connection& conn, SentList sent, PermissionContext ctx)
      : conn_(conn), sent_list_(std::move(sent)), ctx_(ctx) {}

  // The administrator's changes pass check_save_permission unread, and the
  // rule on the administrators reads the sent list, not the change.
  CheckReads reads() const {
    return ctx_.role_code == kRoleAdmin ? CheckReads::kKindsOnly : CheckReads::kValues;
  }

  Status check(const std::string& key, const std::optional<Json>& old_value,
               const std::optional<Json>& new_value) {
    if (ctx_.role_code == kRoleOperator && key == "products" && !openings_ &&
        product_cost_changed(old_value, new_value)) {
      Status found = find_openings();
      if (!found.ok()) return found;
    }
    Status allowed = check_save_permission(ctx_, key, old_value, new_value);
    if (!allowed.ok() || key != "users" || admins_checked_) return allowed;
    // Before the first operator row is written, so the tables still hold
    // what was stored.
    admins_checked_ = true;
    Result<const Json*> doc = sent("users", sent_users_);
    if (!doc.ok()) return doc.error();
    return check_admin_kept(conn_, *doc.value());
  }

 private:
  // The sent document with only the list "key": each rule reads one list,
  // and a whole shop's document is not built to read it.
  Result<const Json*> sent(std::string_view key, std::optional<Json>& slot) {
    if (!slot) {
      Result<Json> parsed = sent_list_(conn_, key);
      if (!parsed.ok()) return parsed.error();
      slot = std::move(parsed).value();
    }
    return &*slot;
  }

  Status find_openings() {
    Result<const Json*> doc = sent("stockMoves", sent_moves_);
    if (!doc.ok()) return doc.error();
    Result<OpeningCosts> costs = opening_costs(conn_, *doc.value());
    if (!costs.ok()) return costs.error();
    openings_ = std::move(costs).value();
    ctx_.opening_costs = &*openings_;
    return Status::Ok();
  }

  Connection& conn_;
  SentList sent_list_;
  PermissionContext ctx_;
  std::optional<Json> sent_users_;
  std::optional<Json> sent_moves_;
  std::optional<OpeningCosts> openings_;
  bool admins_checked_ = false;
};

}  // namespace

Result<Json> load_db(Db& db, AuthState& auth, const LoadDbRequest& request) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Status token = page_token_ok(request.page);
  if (!token.ok()) return token.error();
  // What a locked operator held goes in first, so the page loads it; what
  // cannot be stored now is no longer in the page's document.
  if (!store_held_changes(db, auth).ok()) {
    std::lock_guard<std::mutex> lock(auth.held_mu);
    for (HeldChanges& h : auth.held) h.page_holds = false;
  }
  std::optional<int64_t> recent_from;
  if (request.recent_from) {
    recent_from = decimal_integer(*request.recent_from);
    if (!recent_from) {
      return Error::Invalid("Data de corte do histórico inválida: " +
                            in_quotes(*request.recent_from));
    }
  }
  Result<std::string> doc = db.with([&](Connection& conn) -> Result<std::string> {
    // Noted before the read: a save by another program during it leaves
    // the page a revision older than what it got, so its first save is
    // refused rather than built on a document it never saw whole.
    Status noted = note_page_loaded(conn, request.page);
    if (!noted.ok()) return noted.error();
    return recent_from ? read_recent_document(conn, *recent_from) : read_document(conn);
  });
  if (!doc.ok()) return doc.error();
  return Json(std::move(doc).value());
}

Result<Json> load_history(Db& db, AuthState& auth, const LoadHistoryRequest& request) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Status token = page_token_ok(request.page);
  if (!token.ok()) return token.error();
  std::optional<int64_t> from = decimal_integer(request.from);
  std::optional<int64_t> to = decimal_integer(request.to);
  if (!from || !to) {
    return Error::Invalid(std::string(kHistoryRangeText) + ": " + in_quotes(request.collection) +
                          " de " + in_quotes(request.from) + " a " + in_quotes(request.to));
  }
  Result<std::string> slice = db.with([&](Connection& conn) {
    return read_history_slice(conn, request.collection, static_cast<size_t>(*from),
                              static_cast<size_t>(*to), request.page);
  });
  if (!slice.ok()) return slice.error();
  return Json(std::move(slice).value());
}

void after_load_db(Db& db) {
  // While the page reads the answer: on this thread alone, so the page's
  // reading keeps the other cores and the memory they fill.
  (void)db.with([](Connection& conn) {
    store_shadow(conn).remember_rows_after_load();
    return Status::Ok();
  });
}

namespace {

// Runs "write" with the rules for the role of "user" and the stored
// settings; "sent" gives the lists the rules read.
using RuledWrite = std::function<Status(Connection& conn, const SaveCheck& check, CheckReads reads)>;
Status ruled_write(Db& db, const SessionUser& user, const SaveRules::SentList& sent,
                   const RuledWrite& write) {
  int role = role_code(user.role);
  Status saved = db.with([&](Connection& conn) -> Status {
    Result<std::optional<Json>> settings = stored_settings(conn);
    if (!settings.ok()) return settings.error();
    SaveRules rules(conn, sent, permission_context(role, settings.value()));
    return write(conn,
                 [&rules](const std::string& key, const std::optional<Json>& old_value,
                          const std::optional<Json>& new_value) {
                   return rules.check(key, old_value, new_value);
                 },
                 rules.reads());
  });
  // A damaged page met by the save: the page keeps what it holds in an
  // emergency backup, so every change made since is not lost.
  if (!saved.ok()) return noted_damage(db, saved.error(), kStoreDamagedSave);
  return Status::Ok();
}

SaveRules::SentList lists_of(std::string_view json) {
  return [json](Connection&, std::string_view key) { return parse_root_members(json, {key}); };
}

// The page's change set "request", judged by the rules of "user".
Status write_changes_as(Db& db, const SessionUser& user, const SaveChangesRequest& request) {
  if (request.whole) {
    return ruled_write(db, user, lists_of(request.put),
                       [&request](Connection& conn, const SaveCheck& check, CheckReads reads) {
                         return write_page_document(conn, request.put, check, reads, request.page);
                       });
  }
  // The rule on the administrators reads the operators the save leaves.
  SaveRules::SentList sent = [&request](Connection& conn, std::string_view key) -> Result<Json> {
    if (key == "users") return users_after_changes(conn, request.put, request.layout);
    return parse_root_members(request.put, {key});
  };
  return ruled_write(db, user, sent, [&request](Connection& conn, const SaveCheck& check,
                                                CheckReads reads) {
    return write_page_changes(conn, request.put, request.layout, check, reads, request.page);
  });
}

// The session's operator, once the held change sets are stored: a save
// never goes ahead of what a locked operator held.
Result<SessionUser> session_after_held(Db& db, AuthState& auth) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Result<size_t> held = store_held_changes(db, auth);
  if (!held.ok()) return held.error();
  return user;
}

Result<Json> ruled_save(Db& db, AuthState& auth, const SaveRules::SentList& sent,
                        const RuledWrite& write) {
  Result<SessionUser> user = session_after_held(db, auth);
  if (!user.ok()) return user.error();
  Status saved = ruled_write(db, user.value(), sent, write);
  if (!saved.ok()) return saved.error();
  return Json(nullptr);
}

}  // namespace

Result<Json> save_db(Db& db, AuthState& auth, const std::string& json) {
  return ruled_save(db, auth, lists_of(json), [&json](Connection& conn, const SaveCheck& check,
                                                      CheckReads reads) {
    return write_document(conn, json, check, reads);
  });
}

Result<Json> save_changes(Db& db, AuthState& auth, const SaveChangesRequest& request) {
  Result<SessionUser> user = session_after_held(db, auth);
  if (!user.ok()) return user.error();
  Status saved = write_changes_as(db, user.value(), request);
  if (!saved.ok()) return saved.error();
  return Json(nullptr);
}

Result<size_t> store_held_changes(Db& db, AuthState& auth) {
  std::vector<HeldChanges> held;
  {
    std::lock_guard<std::mutex> lock(auth.held_mu);
    held.swap(auth.held);
  }
  size_t done = 0;
  std::optional<Error> failed;
  for (; done < held.size(); ++done) {
    const HeldChanges& h = held[done];
    Status stored = write_changes_as(db, h.owner, {h.put, h.layout, h.whole, h.page});
    // A failure to write (a full disk, a lock) keeps them for the next try;
    // a refusal by the owner's own rules or by the store's order drops
    // them, as it drops a refused change of a signed-in operator.
    if (!stored.ok() && stored.error().kind() == Error::Kind::kInternal) {
      failed = stored.error();
      break;
    }
    // A page that loaded the store since the lock holds a document without
    // them, or one with changes that were not stored: its next save must
    // load again first.
    if (!stored.ok() || !h.page_holds) {
      Status ignored = db.with([&h](Connection& conn) {
        store_shadow(conn).pages.forget(h.page);
        return Status::Ok();
      });
      (void)ignored;
    }
  }
  std::lock_guard<std::mutex> lock(auth.held_mu);
  // Held meanwhile (nothing runs between on this thread, but keep order).
  std::vector<HeldChanges> rest(std::make_move_iterator(held.begin() + static_cast<ptrdiff_t>(done)),
                                std::make_move_iterator(held.end()));
  for (HeldChanges& h : auth.held) rest.push_back(std::move(h));
  auth.held = std::move(rest);
  if (failed) return *failed;
  return auth.held.size();
}

Result<Json> lock_session(Db& db, AuthState& auth, const SaveChangesRequest& request) {
  (void)db;
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Status token = page_token_ok(request.page);
  if (!token.ok()) return token.error();
  {
    std::lock_guard<std::mutex> lock(auth.held_mu);
    auth.held.push_back({user.value(), request.put, request.layout, request.whole, request.page, true});
  }
  set_session(auth, std::nullopt);
  return Json(nullptr);
}

Result<Json> store_held(Db& db, AuthState& auth) {
  Result<size_t> left = store_held_changes(db, auth);
  if (!left.ok()) return left.error();
  return Json(left.value());
}

}  // namespace pdv
