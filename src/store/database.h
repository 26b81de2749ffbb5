// Opening and preparing the business database at start-up.
#ifndef PDV_STORE_DATABASE_H_
#define PDV_STORE_DATABASE_H_

#include <filesystem>
#include <memory>

#include "store/migrations.h"
#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

inline constexpr char kDatabaseFileName[] = "pdv-tarvo.db";
// How long a statement waits for a lock held by another process.
inline constexpr int kBusyTimeoutMs = 5000;

// Opens (creating when missing) the database file for reading and writing.
// Fails with SQLite's text, also when the file can only be read.
Result<std::unique_ptr<Connection>> open_database(const std::filesystem::path& path);

// The first batch, the schema script, then the version steps ("note" is
// told what the legacy move left out). The text of the failing step on
// failure.
Status prepare_database(Connection& conn, const std::filesystem::path& backups_dir,
                        const MigrationNote& note = {});

}  // namespace pdv

#endif  // PDV_STORE_DATABASE_H_
