// A new database file built whole beside the one in use, for a recovery
// that must not write into a damaged file.
#ifndef PDV_STORE_FRESH_STORE_H_
#define PDV_STORE_FRESH_STORE_H_

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace pdv {

// Creates the database "file" (any older file of that name and its log are
// removed first) with the current schema and version, stores the document
// "json" in it with every change allowed (nothing for none or blank), and
// closes it as one self-contained file flushed to the disk, without a log
// beside it. A failure leaves no file behind and gives the text of the
// step that failed: SQLite's, the store's ("'{}' deveria ser uma lista")
// or the file system's.
Status build_store_file(const std::filesystem::path& file,
                        const std::filesystem::path& backups_dir,
                        const std::optional<std::string>& json);

// Removes "file" and the log, journal and shared-memory files SQLite keeps
// beside it. Missing files are no failure.
void remove_store_file(const std::filesystem::path& file);

// The suffixes of the files SQLite keeps beside a database file.
inline constexpr const char* kStoreCompanions[] = {"-wal", "-journal", "-shm"};

}  // namespace pdv

#endif  // PDV_STORE_FRESH_STORE_H_
