// The copy of a backup file to the external backup folder, through a
// temporary file and a rename.
#ifndef PDV_BACKUP_EXT_BACKUP_COPY_H_
#define PDV_BACKUP_EXT_BACKUP_COPY_H_

#include <filesystem>

#include "util/epoch_clock.h"
#include "util/result.h"

namespace pdv {

class ExtBackupState;
class Platform;

// The sub-folder of the external folder that receives the copies.
inline constexpr char kExtBackupSubfolder[] = "PDV-Tarvo-backup";

// Copies "file" to "<folder>/PDV-Tarvo-backup/<name>" unless a file of
// that name is already there, then prunes the sub-folder's automatic
// backups by the retention rule at "now_ms" (other files there are never
// deleted). The copy is written to "<name>.tmp" and renamed, so only a
// complete file ever carries the final name; the ".tmp" files earlier
// copies of this program left are deleted first. Failures:
//   "pasta indisponível ({folder}): {}" when "folder" is not there (a
//     pulled pen drive: nothing is created in the mount point's place) or
//     the sub-folder cannot be made;
//   "nome de backup inválido" when "file" has no name;
//   "falha ao copiar para {sub-folder}: {}" when the copy breaks off;
//   "falha ao concluir a cópia em {sub-folder}: {}" when the rename fails
//     (the ".tmp" file stays until the next copy into the folder).
Status copy_to_external_folder(const std::filesystem::path& folder,
                               const std::filesystem::path& file,
                               const EpochClock& now_ms = system_epoch_ms);

// When an external folder is configured, copies "file" there and records
// the outcome in "ext" at "now_ms"; otherwise does nothing and leaves the
// status alone. Never fails its caller.
void copy_to_external_if_configured(Platform& app, ExtBackupState& ext,
                                    const std::filesystem::path& file,
                                    const EpochClock& now_ms = system_epoch_ms);

}  // namespace pdv

#endif  // PDV_BACKUP_EXT_BACKUP_COPY_H_
