/*
 * Gathers the backups of up to three folders into one sorted JSON array, and reads one of them
 * back by the name that array gave it. The prefix added to a name while listing is the one
 * stripped while reading to find the folder again, so both sides must use the same constants. Both
 * calls check access before they touch a folder.
 */
#include "backup/backup_read.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "backup/backup_access.h"
#include "backup/backup_files.h"
#include "backup/backup_sidecar.h"
#include "backup/backup_summary.h"
#include "backup/ext_backup_config.h"
#include "backup/ext_backup_copy.h"
#include "util/files.h"

namespace pdv {
namespace {

// These are parts of the listed names, not paths: "ext/" stands for the configured folder plus
// kExtBackupSubfolder.
constexpr std::string_view kAutoNamePrefix = "auto/";
constexpr std::string_view kExtNamePrefix = "ext/";

// The external folder's copies, when one is configured.
std::optional<std::filesystem::path> external_copies(Platform& app) {
  std::optional<std::filesystem::path> folder = read_external_backup_config(app);
  if (!folder) return std::nullopt;
  return *folder / kExtBackupSubfolder;
}

// Keeps the summary beside its finished JSON so that sorting compares numbers without reading them
// back out of the entry.
struct Listed {
  BackupSummary summary;
  Json entry;
};

void add_entries(std::vector<Listed>& out, const std::filesystem::path& folder,
                 std::string_view prefix, uint64_t now) {
  for (const std::string& name : list_backup_names(folder)) {
    // This can write to the folder: a file whose sidecar is missing or out of date is summarized
    // and may get a new one.
    std::optional<BackupSidecar> kept = listed_sidecar(folder / name);
    if (!kept) continue;
    Json entry = backup_entry_json(std::string(prefix) + name, kept->summary);
    // Tells only that a checksum is kept. The content is not compared with it until the backup is
    // read for a restore.
    entry["checksum"] = kept->sha256.has_value();
    entry["future"] = kept->summary.at > now;
    out.push_back({kept->summary, std::move(entry)});
  }
}

}  // namespace

Result<Json> list_backups(Platform& app, Db& db, AuthState& auth,
                          const ListBackupsRequest& request) {
  Status access = require_backup_access(auth, db);
  if (!access.ok()) return access.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  // A clock before 1970 puts every date in the future.
  Result<uint64_t> now = request.now_ms();
  uint64_t present = now.ok() ? now.value() : 0;
  std::vector<Listed> listed;
  add_entries(listed, backups.value(), "", present);
  add_entries(listed, backups.value() / kAutoBackupFolder, kAutoNamePrefix, present);
  std::optional<std::filesystem::path> ext = external_copies(app);
  if (ext) add_entries(listed, *ext, kExtNamePrefix, present);
  // Being stable, the sort leaves backups with equal sale number and time in the order gathered:
  // main folder, automatic, external.
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    return holds_later_work(a.summary, b.summary);
  });
  Json entries = Json::array();
  for (Listed& l : listed) entries.push_back(std::move(l.entry));
  return entries;
}

Result<Json> read_backup(Platform& app, Db& db, AuthState& auth, const std::string& name) {
  Status access = require_backup_access(auth, db);
  if (!access.ok()) return access.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  std::filesystem::path folder = backups.value();
  // A view into "name", shortened as the prefix goes, while "name" itself stays whole for the
  // error message. "auto/auto-5.json" becomes "auto-5.json" inside kAutoBackupFolder.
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
  // Runs on the stripped name and before it is joined to the folder, so a refused name never
  // becomes a path.
  if (!backup_name_ok(file)) return Error::Invalid(kInvalidBackupName);
  Result<std::string> text = read_text_file(folder / file);
  if (!text.ok()) return text.error();
  Result<BackupCheck> checked = check_backup_to_restore(folder / file, text.value(), name);
  if (!checked.ok()) return checked.error();
  return Json(std::move(text).value());
}

}  // namespace pdv
