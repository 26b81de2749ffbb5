/*
 * Answers requests about the external backup folder: show its state, forget it, choose it in a
 * dialog or take a detected cloud folder. Each call checks the role before anything else; looking
 * is open to admin and manager, changing to admin alone. Both ways of choosing end in
 * set_external_folder, and an error from a step is returned unchanged.
 */
#include "backup/ext_backup_commands.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "auth/session.h"
#include "backup/ext_backup_config.h"
#include "backup/ext_backup_copy.h"
#include "backup/ext_backup_folder.h"
#include "backup/ext_backup_status.h"
#include "platform/platform.h"
#include "util/text_trim.h"

namespace pdv {
namespace {

template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

// Only A to Z are folded: "Dropbox" equals "DROPBOX", while "É" and "é" differ. Sizes are compared
// first, so one index fits both strings.
bool same_ascii_folded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

// With no folder set, the last success and error are still told, with path and lastFileAt null and
// folderOk false.
Result<Json> external_backup_get(Platform& app, AuthState& auth, ExtBackupState& ext) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin, kRoleManager});
  if (!user.ok()) return user.error();
  ExtBackupStatus status = ext_backup_status(ext);
  std::optional<std::filesystem::path> folder = read_external_backup_config(app);
  Json out = {{"path", nullptr},
              {"lastOkAt", or_null(status.last_ok_at)},
              {"lastError", or_null(status.last_error)},
              {"lastFileAt", nullptr},
              {"folderOk", false}};
  if (!folder) return out;
  out["path"] = folder->string();
  std::optional<NewestJsonFile> newest = newest_json_file(*folder / kExtBackupSubfolder);
  if (newest) out["lastFileAt"] = newest->at;
  std::error_code ec;
  // The drive is checked only once the folder is known to exist; an error while looking counts as
  // no folder.
  out["folderOk"] =
      std::filesystem::is_directory(*folder, ec) && check_external_drive(app, *folder).ok();
  return out;
}

Result<Json> external_backup_clear(Platform& app, AuthState& auth, ExtBackupState& ext) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin});
  if (!user.ok()) return user.error();
  // The status is cleared only after the configuration is gone, so a failed removal leaves the
  // earlier status standing.
  Status removed = remove_external_backup_config(app);
  if (!removed.ok()) return removed.error();
  clear_ext_backup_status(ext);
  return Json();
}

Result<Json> external_backup_pick(Platform& app, AuthState& auth, ExtBackupState& ext,
                                  const ExtFolderPickRequest& request) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin});
  if (!user.ok()) return user.error();
  Result<std::optional<std::filesystem::path>> picked = app.pick_folder(kPickExtFolderTitle);
  if (!picked.ok()) return picked.error();
  // No folder picked is no failure: null is returned and the setting is not touched.
  if (!picked.value()) return Json();
  Status set = set_external_folder(app, ext, *picked.value(), request.now_ms);
  if (!set.ok()) return set.error();
  return Json(picked.value()->string());
}

Result<Json> external_backup_use_cloud(Platform& app, AuthState& auth, ExtBackupState& ext,
                                       const UseCloudRequest& request) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin});
  if (!user.ok()) return user.error();
  std::string wanted = trim_unicode_space(request.path);
  std::vector<CloudFolder> found = detect_cloud_folders(request.sources);
  // Letter case is forgiven, but on a file system that tells "Dropbox" from
  // "dropbox" the exact spelling, when found, is the one meant.
  const CloudFolder* match = nullptr;
  for (const CloudFolder& folder : found) {
    if (folder.kind != request.kind || !same_ascii_folded(folder.path, wanted)) continue;
    // The first match in any letter case is held until an exact one replaces it: with
    // /home/ana/dropbox found before /home/ana/Dropbox and the latter wanted, the second is taken.
    // The pointer stays valid because the list is not changed afterwards.
    if (match == nullptr || folder.path == wanted) match = &folder;
    if (folder.path == wanted) break;
  }
  if (match == nullptr) return Error::NotFound(kCloudFolderNotFound);
  // The detected spelling is set, never the page's text.
  Status set = set_external_folder(app, ext, match->path, request.now_ms);
  if (!set.ok()) return set.error();
  return Json(match->path);
}

Result<Json> cloud_folders_detect(AuthState& auth, const CloudSources& sources) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin, kRoleManager});
  if (!user.ok()) return user.error();
  Json out = Json::array();
  // No cloud folder found gives an empty list, not an error.
  for (const CloudFolder& folder : detect_cloud_folders(sources)) {
    out.push_back(cloud_folder_json(folder));
  }
  return out;
}

}  // namespace pdv
