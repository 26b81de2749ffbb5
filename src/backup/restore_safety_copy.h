// The unreadable database file set aside before a recovery replaces it,
// and how many of those are kept.
#ifndef PDV_BACKUP_RESTORE_SAFETY_COPY_H_
#define PDV_BACKUP_RESTORE_SAFETY_COPY_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace pdv {

// Safety copies kept in "backups"; older ones are deleted.
inline constexpr size_t kKeepSafetyCopies = 3;

// "banco-ilegivel-{ts}.db".
std::string safety_copy_name(uint64_t ts);

// The number of a safety copy's name, or none for any other name.
std::optional<uint64_t> safety_copy_ts(std::string_view name);

// Moves the database file "db_file", with the log and journal beside it,
// into "folder" under safety_copy_name("ts") (the log and journal keep
// their suffixes, so the copy opens with every committed change), and
// deletes its shared-memory file. Returns the copy's path, or none when
// there was no database file and no copy of that name. Running it again
// after an interruption finishes the move. REQUIRES: no connection to
// "db_file" is open. A rename that fails gives the file system's text.
Result<std::optional<std::filesystem::path>> set_aside_database(
    const std::filesystem::path& db_file, const std::filesystem::path& folder, uint64_t ts);

// Deletes all but the kKeepSafetyCopies newest safety copies of "folder"
// (by the number in their names), each with its log. Never fails.
void prune_safety_copies(const std::filesystem::path& folder);

}  // namespace pdv

#endif  // PDV_BACKUP_RESTORE_SAFETY_COPY_H_
