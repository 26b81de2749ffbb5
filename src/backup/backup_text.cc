/*
 * Reads the backup text in one locked call, then passes a failed read to noted_damage outside that
 * call.
 */
#include "backup/backup_text.h"

#include "store/db_state.h"
#include "store/document.h"
#include "store/store_damage.h"

namespace pdv {

Result<std::string> stored_backup_text(Db& db) {
  Result<std::string> text =
      db.with([](Connection& conn) { return read_document_with_pins(conn); });
  if (!text.ok()) return noted_damage(db, text.error(), kStoreDamagedCopy);
  return text;
}

}  // namespace pdv
