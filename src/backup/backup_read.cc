#include "backup/backup_read.h"

#include <filesystem>
#include <string_view>

#include "backup/backup_access.h"
#include "backup/backup_files.h"
#include "util/files.h"

namespace pdv {
namespace {

constexpr std::string_view kAutoNamePrefix = "auto/";

}  // namespace

Result<Json> list_backups(Platform& app, Db& db, AuthState& auth) {
  Status access = require_backup_access(auth, db);
  if (!access.ok()) return access.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  Json names = Json::array();
  for (std::string& name : list_backup_names(backups.value())) names.push_back(std::move(name));
  for (const std::string& name : list_backup_names(backups.value() / kAutoBackupFolder)) {
    names.push_back(std::string(kAutoNamePrefix) + name);
  }
  return names;
}

Result<Json> read_backup(Platform& app, Db& db, AuthState& auth, const std::string& name) {
  Status access = require_backup_access(auth, db);
  if (!access.ok()) return access.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  std::filesystem::path folder = backups.value();
  std::string_view file = name;
  if (file.starts_with(kAutoNamePrefix)) {
    file.remove_prefix(kAutoNamePrefix.size());
    folder /= kAutoBackupFolder;
  }
  if (!backup_name_ok(file)) return Error::Invalid(kInvalidBackupName);
  Result<std::string> text = read_text_file(folder / file);
  if (!text.ok()) return text.error();
  return Json(std::move(text).value());
}

}  // namespace pdv
