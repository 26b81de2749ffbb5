// "external-backup.json" in the data folder: the folder that receives a
// copy of every new automatic backup.
#ifndef PDV_BACKUP_EXT_BACKUP_CONFIG_H_
#define PDV_BACKUP_EXT_BACKUP_CONFIG_H_

#include <filesystem>
#include <optional>

#include "util/result.h"

namespace pdv {

class Platform;

inline constexpr char kExtBackupConfigName[] = "external-backup.json";

// "<data folder>/external-backup.json". Fails only when the data folder is
// unknown ("Não foi possível localizar a pasta de dados: {}").
Result<std::filesystem::path> external_backup_config_path(Platform& app);

// The configured folder: the "path" text of the file, trimmed of Unicode
// white space. None when the data folder is unknown, or the file is
// missing, unreadable, not a JSON object, or its "path" is missing, not a
// text or blank. Never fails.
std::optional<std::filesystem::path> read_external_backup_config(Platform& app);

// Writes {"path":"<folder>","device":<its file system's device number>}
// to the setting file, replacing it whole.
Status write_external_backup_config(Platform& app, const std::filesystem::path& folder);

// Refuses a configured "folder" that is not on the drive it was set on:
// on another file system than when it was chosen (a pen drive's mount
// point left empty on the computer's own disk once the drive is gone),
// with "pasta indisponível ({folder}): a unidade escolhida não está lá
// (...)". A folder that is not there is left to the copy; a setting
// written before the device was kept is not checked.
Status check_external_drive(Platform& app, const std::filesystem::path& folder);

// Deletes the setting file; a missing file is not a failure.
Status remove_external_backup_config(Platform& app);

}  // namespace pdv

#endif  // PDV_BACKUP_EXT_BACKUP_CONFIG_H_
