// The commands that show, choose and clear the external backup folder.
//
// Threads: the command thread or a worker; the folder dialog is the
// Platform's; files and plain data only.
#ifndef PDV_BACKUP_EXT_BACKUP_COMMANDS_H_
#define PDV_BACKUP_EXT_BACKUP_COMMANDS_H_

#include <string>

#include "backup/ext_backup_cloud.h"
#include "json/json.h"
#include "util/epoch_clock.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class ExtBackupState;
class Platform;

inline constexpr char kPickExtFolderTitle[] =
    "Escolha a pasta (pendrive, HD externo ou nuvem) para a cópia de segurança";
inline constexpr char kCloudFolderNotFound[] =
    "Essa pasta de nuvem não foi encontrada neste computador.";

// {"path","lastOkAt","lastError","lastFileAt","folderOk"}: the folder (or
// null), the last copy's outcome, the last-write time of the newest ".json"
// in its "PDV-Tarvo-backup" (or null) and whether the folder is there now.
// An unknown data folder reads as no folder. REQUIRES admin or gerente.
Result<Json> external_backup_get(Platform& app, AuthState& auth, ExtBackupState& ext);

// Forgets the folder (the files already copied stay) and empties the
// status; null. A setting file that cannot be deleted fails with its error
// text and keeps the status. REQUIRES admin.
Result<Json> external_backup_clear(Platform& app, AuthState& auth, ExtBackupState& ext);

struct ExtFolderPickRequest {
  // The time of the first copy's outcome.
  EpochClock now_ms = system_epoch_ms;
};

// Asks for a folder with the native dialog and makes it the external
// folder (set_external_folder); the folder as text, or null when the
// dialog was cancelled. REQUIRES admin.
Result<Json> external_backup_pick(Platform& app, AuthState& auth, ExtBackupState& ext,
                                  const ExtFolderPickRequest& request = {});

struct UseCloudRequest {
  // A detected folder's kind, exactly.
  std::string kind;
  // Its path; white space at the ends and ASCII letter case do not count.
  std::string path;
  // Where detection looks.
  CloudSources sources;
  // The time of the first copy's outcome.
  EpochClock now_ms = system_epoch_ms;
};

// Makes the detected cloud folder matching "kind" and "path" the external
// folder and returns its path as detected. None matches:
// kCloudFolderNotFound. REQUIRES admin.
Result<Json> external_backup_use_cloud(Platform& app, AuthState& auth, ExtBackupState& ext,
                                       const UseCloudRequest& request);

// The detected cloud folders as a list. REQUIRES admin or gerente.
Result<Json> cloud_folders_detect(AuthState& auth, const CloudSources& sources = {});

}  // namespace pdv

#endif  // PDV_BACKUP_EXT_BACKUP_COMMANDS_H_
