// restore_first_run: a new computer filled from a backup before its first
// operator exists.
#ifndef PDV_BACKUP_RESTORE_FIRST_RUN_H_
#define PDV_BACKUP_RESTORE_FIRST_RUN_H_

#include <string_view>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class Db;
struct CanonicalDocument;

inline constexpr char kStoreAlreadyInUse[] =
    "Este computador já tem uma loja cadastrada. Use Ajustes → Backup para restaurar.";
inline constexpr char kNotABackup[] = "Esse arquivo não é um backup válido do Quenvar.";
inline constexpr char kBackupWithoutOperators[] =
    "Esse backup não tem nenhum operador cadastrado: não daria para entrar depois de "
    "restaurar.";

// Whether "doc" has a backup's shape: an object whose "products" and
// "sales" are lists. Nothing else is checked.
bool has_backup_shape(const CanonicalDocument& doc);

// Stores the backup "json" whole, every change allowed, in one transaction
// (rows whose ids the backup lacks are deleted) and returns null. Allowed
// only while the store holds no operator: otherwise kStoreAlreadyInUse. A
// text that is not a backup gives kNotABackup, one without a non-empty
// "users" list kBackupWithoutOperators; a save that fails leaves the store
// as it was and gives the save's text. Holds the database lock throughout;
// no session is needed and none is opened.
Result<Json> restore_first_run(Db& db, std::string_view json);

}  // namespace pdv

#endif  // PDV_BACKUP_RESTORE_FIRST_RUN_H_
