#include "store/fresh_store.h"

#include <memory>
#include <system_error>

#include "store/database.h"
#include "store/document.h"
#include "store/sqlite.h"
#include "util/files.h"

namespace pdv {
namespace {

bool blank(const std::optional<std::string>& json) {
  return !json || json->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

Status fill(const std::filesystem::path& file, const std::filesystem::path& backups_dir,
            const std::optional<std::string>& json) {
  Result<std::unique_ptr<Connection>> conn = open_database(file);
  if (!conn.ok()) return conn.error();
  Status prepared = prepare_database(*conn.value(), backups_dir);
  if (!prepared.ok()) return prepared;
  if (!blank(json)) {
    Status stored = write_document(*conn.value(), *json, allow_all, CheckReads::kKindsOnly);
    if (!stored.ok()) return stored;
  }
  // Leaving WAL mode folds the log into the file and deletes it: the file
  // then holds everything and can be renamed on its own. The store turns
  // WAL on again when it is opened for use.
  Status folded = conn.value()->exec("PRAGMA journal_mode=DELETE");
  if (!folded.ok()) return folded;
  conn.value().reset();
  return flush_file(file);
}

}  // namespace

void remove_store_file(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  for (const char* suffix : kStoreCompanions) {
    std::filesystem::remove(file.string() + suffix, ignored);
  }
}

Status build_store_file(const std::filesystem::path& file,
                        const std::filesystem::path& backups_dir,
                        const std::optional<std::string>& json) {
  remove_store_file(file);
  Status built = fill(file, backups_dir, json);
  if (!built.ok()) remove_store_file(file);
  return built;
}

}  // namespace pdv
