// The copy of a new backup file to the external backup folder.
#ifndef PDV_COMMANDS_EXT_BACKUP_COPY_H_
#define PDV_COMMANDS_EXT_BACKUP_COPY_H_

#include <filesystem>

namespace pdv {

class ExtBackupState;
class Platform;

// Copies "file" to the external backup folder when one is configured and
// records the outcome in "ext"; never fails its caller.
// TODO(backups): the external folder is not built yet; until it is, no
// folder is ever configured and this does nothing.
void copy_to_external_if_configured(Platform& app, ExtBackupState& ext,
                                    const std::filesystem::path& file);

}  // namespace pdv

#endif  // PDV_COMMANDS_EXT_BACKUP_COPY_H_
