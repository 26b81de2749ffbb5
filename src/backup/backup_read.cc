#include "backup/backup_read.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "backup/backup_access.h"
#include "backup/backup_files.h"
#include "backup/backup_sidecar.h"
#include "backup/backup_summary.h"
#include "backup/ext_backup_config.h"
#include "backup/ext_backup_copy.h"
#include "util/files.h"

namespace pdv {
namespace {

constexpr std::string_view kAutoNamePrefix = "auto/";
constexpr std::string_view kExtNamePrefix = "ext/";

// The external folder's copies, when one is configured.
std::optional<std::filesystem::path> external_copies(Platform& app) {
  std::optional<std::filesystem::path> folder = read_external_backup_config(app);
  if (!folder) return std::nullopt;
  return *folder / kExtBackupSubfolder;
}

void add_entries(Json& out, const std::filesystem::path& folder, std::string_view prefix) {
  for (const std::string& name : list_backup_names(folder)) {
    std::optional<BackupSidecar> kept = listed_sidecar(folder / name);
    if (!kept) continue;
    Json entry = backup_entry_json(std::string(prefix) + name, kept->summary);
    entry["checksum"] = kept->sha256.has_value();
    out.push_back(std::move(entry));
  }
}

}  // namespace

Result<Json> list_backups(Platform& app, Db& db, AuthState& auth) {
  Status access = require_backup_access(auth, db);
  if (!access.ok()) return access.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  Json entries = Json::array();
  add_entries(entries, backups.value(), "");
  add_entries(entries, backups.value() / kAutoBackupFolder, kAutoNamePrefix);
  std::optional<std::filesystem::path> ext = external_copies(app);
  if (ext) add_entries(entries, *ext, kExtNamePrefix);
  std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
    return a["at"].get<uint64_t>() > b["at"].get<uint64_t>();
  });
  return entries;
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
  } else if (file.starts_with(kExtNamePrefix)) {
    file.remove_prefix(kExtNamePrefix.size());
    std::optional<std::filesystem::path> ext = external_copies(app);
    if (!ext) return Error::Invalid(kInvalidBackupName);
    folder = *ext;
  }
  if (!backup_name_ok(file)) return Error::Invalid(kInvalidBackupName);
  Result<std::string> text = read_text_file(folder / file);
  if (!text.ok()) return text.error();
  Result<BackupCheck> checked = check_backup_to_restore(folder / file, text.value(), name);
  if (!checked.ok()) return checked.error();
  return Json(std::move(text).value());
}

}  // namespace pdv
