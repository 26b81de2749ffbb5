#include "backup/restore_recover.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "auth/session.h"
#include "backup/backup_files.h"
#include "backup/restore_safety_copy.h"
#include "platform/platform.h"
#include "store/database.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/fresh_store.h"
#include "util/files.h"

namespace pdv {
namespace {

// The new file while it is being built, and once it is complete. Only a
// complete file ever carries the second name, so finding one at start-up
// means the recovery was decided and only its last renames are missing.
constexpr std::string_view kNewPrefix = "pdv-tarvo-novo-";
constexpr std::string_view kNewSuffix = ".db";
constexpr std::string_view kBuildingSuffix = ".tmp";

std::filesystem::path new_file(const std::filesystem::path& data, uint64_t ts) {
  return data / (std::string(kNewPrefix) + std::to_string(ts) + std::string(kNewSuffix));
}

std::filesystem::path building_file(const std::filesystem::path& data, uint64_t ts) {
  return new_file(data, ts).string() + std::string(kBuildingSuffix);
}

// Only a store the host itself finds damaged may be replaced: readable
// data refuses the command, and so does data that is only out of reach (an
// empty slot that set-up did not mark as damaged, a lock, a folder without
// the right to write) and a poisoned lock.
Status require_unreadable(Db& db) {
  if (store_reach(db) == StoreReach::kDamaged) return Status::Ok();
  Status readable = db_readable(db);
  if (readable.ok()) return Error::Denied(kRecoverOnlyUnreadable);
  return readable;
}

// Sets the old file aside and renames the complete new file "ready" into
// the database's place. REQUIRES: no connection to either is open.
Result<std::optional<std::filesystem::path>> swap_files(const std::filesystem::path& data,
                                                        const std::filesystem::path& backups,
                                                        const std::filesystem::path& ready,
                                                        uint64_t ts) {
  std::filesystem::path db_file = data / kDatabaseFileName;
  Result<std::optional<std::filesystem::path>> aside = set_aside_database(db_file, backups, ts);
  // A backups folder nobody may write to (a disk mounted read-only, a
  // folder without permission) must not keep the shop from its backups:
  // the copy then stays beside the store.
  if (!aside.ok()) aside = set_aside_database(db_file, data, ts);
  if (!aside.ok()) return aside.error();
  if (::rename(ready.c_str(), db_file.c_str()) != 0) return Error::Internal(os_error_text(errno));
  flush_folder(data);
  return aside;
}

Result<std::unique_ptr<Connection>> open_prepared(const std::filesystem::path& file,
                                                  const std::filesystem::path& backups) {
  Result<std::unique_ptr<Connection>> conn = open_database(file);
  if (!conn.ok()) return conn.error();
  Status prepared = prepare_database(*conn.value(), backups);
  if (!prepared.ok()) return prepared.error();
  return conn;
}

// Closes the unreadable store, swaps the files and opens the new store, all
// under the database lock. When the swap or the open fails the slot stays
// empty and marked damaged, so another recovery may be tried.
Result<std::optional<std::filesystem::path>> replace_store(Db& db,
                                                           const std::filesystem::path& data,
                                                           const std::filesystem::path& backups,
                                                           const std::filesystem::path& ready,
                                                           uint64_t ts) {
  return db.with_slot([&](std::unique_ptr<Connection>& slot, std::optional<std::string>& damaged)
                          -> Result<std::optional<std::filesystem::path>> {
    slot.reset();
    Result<std::optional<std::filesystem::path>> aside = swap_files(data, backups, ready, ts);
    Result<std::unique_ptr<Connection>> conn =
        aside.ok() ? open_prepared(data / kDatabaseFileName, backups)
                   : Result<std::unique_ptr<Connection>>(aside.error());
    if (!conn.ok()) {
      damaged = conn.error().text();
      return conn.error();
    }
    slot = std::move(conn).value();
    return aside;
  });
}

// The time stamps of the new files of "data": complete ones, and ones
// still being built.
void find_new_files(const std::filesystem::path& data, std::vector<uint64_t>& ready,
                    std::vector<std::filesystem::path>& building) {
  std::error_code ec;
  std::filesystem::directory_iterator it(data, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(kNewPrefix)) continue;
    std::string_view rest = std::string_view(name).substr(kNewPrefix.size());
    std::string_view digits = rest.substr(0, rest.find('.'));
    std::optional<uint64_t> ts = decimal_value(digits);
    if (!ts) continue;
    if (rest.substr(digits.size()) == kNewSuffix) {
      ready.push_back(*ts);
    } else {
      building.push_back(it->path());
    }
  }
}

}  // namespace

Result<Json> recover_db(Platform& app, Db& db, AuthState& auth, const RecoverRequest& request) {
  Status unreadable = require_unreadable(db);
  if (!unreadable.ok()) return unreadable.error();
  Result<std::filesystem::path> data = app.data_dir();
  if (!data.ok()) {
    return Error::Internal("Não foi possível localizar a pasta de dados: " + data.error().text());
  }
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  Result<uint64_t> now = request.now_ms();
  if (!now.ok()) return now.error();

  std::filesystem::path building = building_file(data.value(), now.value());
  Status built = build_store_file(building, backups.value(), request.json);
  if (!built.ok()) return built.error();
  std::filesystem::path ready = new_file(data.value(), now.value());
  if (::rename(building.c_str(), ready.c_str()) != 0) {
    int err = errno;
    remove_store_file(building);
    return Error::Internal(os_error_text(err));
  }
  flush_folder(data.value());

  Result<std::optional<std::filesystem::path>> aside =
      replace_store(db, data.value(), backups.value(), ready, now.value());
  if (!aside.ok()) return aside.error();
  prune_safety_copies(backups.value());
  prune_safety_copies(data.value());
  set_session(auth, std::nullopt);
  if (!aside.value()) return Json(nullptr);
  return Json(aside.value()->string());
}

Result<Json> store_state(Db& db) {
  switch (store_reach(db)) {
    case StoreReach::kReadable:
      return Json("readable");
    case StoreReach::kDamaged:
      return Json("damaged");
    case StoreReach::kUnreachable:
      break;
  }
  return Json("unreachable");
}

void finish_interrupted_recovery(const std::filesystem::path& data_dir,
                                 const std::filesystem::path& backups_dir) {
  std::vector<uint64_t> ready;
  std::vector<std::filesystem::path> building;
  find_new_files(data_dir, ready, building);
  for (const std::filesystem::path& file : building) remove_store_file(file);
  std::sort(ready.begin(), ready.end());
  // Only the newest decision stands; an older complete file (which would
  // need two recoveries cut off in a row) is dropped.
  for (size_t i = 0; i + 1 < ready.size(); ++i) remove_store_file(new_file(data_dir, ready[i]));
  if (!ready.empty() && make_private_dirs(backups_dir).ok()) {
    Result<std::optional<std::filesystem::path>> swapped =
        swap_files(data_dir, backups_dir, new_file(data_dir, ready.back()), ready.back());
    (void)swapped;
  }
  prune_safety_copies(backups_dir);
  prune_safety_copies(data_dir);
}

}  // namespace pdv
