#include "store/database.h"

#include <sys/stat.h>

#include "store/migrations.h"
#include "store/schema.h"

namespace pdv {

Result<std::unique_ptr<Connection>> open_database(const std::filesystem::path& path) {
  // The database holds PIN hashes: keep it, its WAL and its shared-memory
  // file readable by the owner only.
  mode_t old_mask = ::umask(077);
  Result<std::unique_ptr<Connection>> conn = Connection::open(path, kBusyTimeoutMs);
  ::umask(old_mask);
  if (!conn.ok()) return conn;
  // SQLite falls back to reading only when the file cannot be written;
  // every save would then fail, so the store is refused at once.
  Status writable = conn.value()->require_writable();
  if (!writable.ok()) return writable.error();
  return conn;
}

Status prepare_database(Connection& conn, const std::filesystem::path& backups_dir,
                        const MigrationNote& note) {
  Status first = conn.exec(kFirstBatch);
  if (!first.ok()) return first;
  Status schema = conn.exec(schema_script());
  if (!schema.ok()) return schema;
  return run_version_steps(conn, backups_dir, note);
}

}  // namespace pdv
