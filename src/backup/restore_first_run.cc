#include "backup/restore_first_run.h"

#include "auth/operators.h"
#include "store/db_state.h"
#include "store/document.h"

namespace pdv {
namespace {

bool is_list(const Json& doc, const char* key) {
  auto it = doc.find(key);
  return it != doc.end() && it->is_array();
}

// A store without operators could not be entered after the restore.
bool has_operators(const Json& doc) {
  auto it = doc.find("users");
  return it != doc.end() && it->is_array() && !it->empty();
}

// A backup is an object whose "products" and "sales" are lists.
bool has_backup_shape(const Json& doc) {
  return doc.is_object() && is_list(doc, "products") && is_list(doc, "sales");
}

}  // namespace

Result<Json> restore_first_run(Db& db, std::string_view json) {
  return db.with([json](Connection& conn) -> Result<Json> {
    Result<int64_t> users = count_users(conn);
    if (!users.ok()) return users.error();
    if (users.value() > 0) return Error::Denied(kStoreAlreadyInUse);
    Result<Json> doc = parse_json(json);
    if (!doc.ok()) return Error::Invalid(kNotABackup);
    if (!has_backup_shape(doc.value())) return Error::Invalid(kNotABackup);
    if (!has_operators(doc.value())) return Error::Invalid(kBackupWithoutOperators);
    Status stored = write_document(conn, json, allow_all, CheckReads::kKindsOnly);
    if (!stored.ok()) return stored.error();
    return Json(nullptr);
  });
}

}  // namespace pdv
