/*
 * Takes a backup file from the open-file dialog to its text in JSON, passing access, size, reading
 * and checksum in that order. The first step that fails returns its error, and the later ones do
 * not run.
 */
#include "backup/backup_pick.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "backup/backup_access.h"
#include "backup/backup_sidecar.h"
#include "platform/platform.h"
#include "store/db_state.h"
#include "store/operator_counts.h"
#include "util/files.h"

namespace pdv {
namespace {

Error unreadable(const std::string& why) {
  return Error::Invalid("Não foi possível ler o arquivo: " + why);
}

// No operator exists yet, so the first-access screen may restore without a
// session. An uncountable store is not taken for an empty one.
bool store_has_no_operators(Db& db) {
  Result<int64_t> users = db.with([](Connection& conn) { return count_users(conn); });
  return users.ok() && users.value() == 0;
}

}  // namespace

Result<Json> pick_backup_file(Platform& app, Db& db, AuthState& auth,
                              const PickBackupRequest& request) {
  if (!store_has_no_operators(db)) {
    Status access = require_backup_access(auth, db);
    if (!access.ok()) return access.error();
  }
  Result<std::optional<std::filesystem::path>> chosen =
      app.pick_file(kPickBackupTitle, kPickBackupFilter, {"*.json"});
  if (!chosen.ok()) return chosen.error();
  // The outer Result carries a failure of the dialog; an empty optional inside it is the user's
  // cancel, which is a success with null.
  if (!chosen.value()) return Json(nullptr);
  const std::filesystem::path& path = *chosen.value();

  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return unreadable(os_error_text(ec.value()));
  // The limit is inclusive: a file of exactly max_bytes goes on to be read.
  if (size > request.max_bytes) return Error::Invalid(kBackupTooLarge);
  Result<std::string> text = read_text_file(path);
  if (!text.ok()) return unreadable(text.error().text());
  // A backup without a checksum passes here as kNoChecksum and is returned with "checksum" false;
  // only a mismatch is an error.
  Result<BackupCheck> checked = check_backup_to_restore(path, text.value(), path.filename().string());
  if (!checked.ok()) return checked.error();
  return Json{{"checksum", checked.value() == BackupCheck::kMatches},
              {"text", std::move(text).value()}};
}

}  // namespace pdv
