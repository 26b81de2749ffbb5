// The copy of an unreadable database file kept before it is replaced.
#ifndef PDV_BACKUP_RESTORE_SAFETY_COPY_H_
#define PDV_BACKUP_RESTORE_SAFETY_COPY_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "util/result.h"

namespace pdv {

class Db;

// "banco-ilegivel-{ts}.db".
std::string safety_copy_name(uint64_t ts);

// Copies the database file "db_file" byte for byte to "folder", named by
// safety_copy_name with "ts" (or the next free number), and returns the
// copy's path. Runs under the database lock, so no transaction is open:
// the log is first folded into the file, and a log that still holds pages
// (another process keeps it busy) is copied beside it as "{copy}-wal", so
// that the copy opens with every committed change. A copy that fails is
// removed and its error text returned; the database is never touched.
Result<std::filesystem::path> keep_safety_copy(Db& db, const std::filesystem::path& db_file,
                                               const std::filesystem::path& folder, uint64_t ts);

}  // namespace pdv

#endif  // PDV_BACKUP_RESTORE_SAFETY_COPY_H_
