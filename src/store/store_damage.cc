#include "store/store_damage.h"

#include <string>

#include "store/db_state.h"
#include "util/error_text.h"

namespace pdv {

Error noted_damage(Db& db, const Error& error, std::string_view sentence) {
  if (!is_sqlite_damage_text(error.text())) return error;
  db.note_damage(error.text());
  return Error::Internal(std::string(sentence) + ": " + error.text());
}

}  // namespace pdv
