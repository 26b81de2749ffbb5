// Choosing the external backup folder, and the newest file in it.
#ifndef PDV_BACKUP_EXT_BACKUP_FOLDER_H_
#define PDV_BACKUP_EXT_BACKUP_FOLDER_H_

#include <cstdint>
#include <filesystem>
#include <optional>

#include "util/epoch_clock.h"
#include "util/result.h"

namespace pdv {

class ExtBackupState;
class Platform;

// Makes "folder" the external backup folder: writes and deletes a test
// file in it, stores the setting, empties the status and copies the newest
// automatic backup not named after "now_ms" there (the outcome goes to the
// status at "now_ms").
// Fails with "Não foi possível gravar nessa pasta: {}" when the folder
// cannot be written (nothing changes), with the error text when the
// setting cannot be stored, or with backups_dir's text (the folder is then
// already set).
Status set_external_folder(Platform& app, ExtBackupState& ext, const std::filesystem::path& folder,
                           const EpochClock& now_ms = system_epoch_ms);

struct NewestJsonFile {
  std::filesystem::path path;
  // Last-write time, epoch milliseconds.
  int64_t at = 0;
};

// The regular file of "folder" with the extension ".json" and the latest
// last-write time (equal times: the one listed later). Files dated before
// 1970, or whose names are not UTF-8, are passed over. None when there is
// no such file or the folder cannot be listed.
std::optional<NewestJsonFile> newest_json_file(const std::filesystem::path& folder);

}  // namespace pdv

#endif  // PDV_BACKUP_EXT_BACKUP_FOLDER_H_
