// The text every backup file is written from: what the store holds.
#ifndef PDV_BACKUP_BACKUP_TEXT_H_
#define PDV_BACKUP_BACKUP_TEXT_H_

#include <string>

#include "util/result.h"

namespace pdv {

class Db;

// The stored document in its backup form, every operator with the PIN hash
// this host keeps, built under the database lock, which is released before
// any file work; "" when no document was ever saved. Backups are written
// from it, never from a text the page sends. Fails with the store's text
// ("Banco de dados indisponível." without a connection); a damaged file
// is noted as such and told with kStoreDamagedCopy.
Result<std::string> stored_backup_text(Db& db);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_TEXT_H_
