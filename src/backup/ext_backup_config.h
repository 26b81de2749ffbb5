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

// Writes {"path":"<folder>"} to the setting file, replacing it whole.
Status write_external_backup_config(Platform& app, const std::filesystem::path& folder);

// Deletes the setting file; a missing file is not a failure.
Status remove_external_backup_config(Platform& app);

}  // namespace pdv

#endif  // PDV_BACKUP_EXT_BACKUP_CONFIG_H_
