#include "backup/restore_first_run.h"

#include "json/canonical_json.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/operator_counts.h"

namespace pdv {
namespace {

bool is_list(const CanonicalDocument& doc, std::string_view key) {
  const CanonicalMember* m = doc.find(key);
  return m != nullptr && m->is_array;
}

// A store without operators could not be entered after the restore.
bool has_operators(const CanonicalDocument& doc) {
  const CanonicalMember* users = doc.find("users");
  return users != nullptr && users->is_array && users->element_count() > 0;
}

}  // namespace

bool has_backup_shape(const CanonicalDocument& doc) {
  return doc.root_is_object && is_list(doc, "products") && is_list(doc, "sales");
}

Result<Json> restore_first_run(Db& db, std::string_view json) {
  return db.with([json](Connection& conn) -> Result<Json> {
    Result<int64_t> users = count_users(conn);
    if (!users.ok()) return users.error();
    if (users.value() > 0) return Error::Denied(kStoreAlreadyInUse);
    // Read by the same fast reader as the save: a tree of a large shop's
    // backup would take several times its size in memory, and long.
    Result<CanonicalDocument> doc = canonicalize_document(json);
    if (!doc.ok()) return Error::Invalid(kNotABackup);
    if (!has_backup_shape(doc.value())) return Error::Invalid(kNotABackup);
    if (!has_operators(doc.value())) return Error::Invalid(kBackupWithoutOperators);
    Status stored = write_document(conn, json, allow_all, CheckReads::kKindsOnly);
    if (!stored.ok()) return stored.error();
    return Json(nullptr);
  });
}

}  // namespace pdv
