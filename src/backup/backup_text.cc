#include "backup/backup_text.h"

#include "store/db_state.h"
#include "store/document.h"

namespace pdv {

Result<std::string> stored_backup_text(Db& db) {
  return db.with([](Connection& conn) { return read_document_with_pins(conn); });
}

}  // namespace pdv
