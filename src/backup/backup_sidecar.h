// The sidecar of a backup file: "{name}.meta" beside it, holding its summary
// (date, size, sales) for the listing and the SHA-256 of its bytes, taken
// when it was written, and a seal over both, so that a summary edited by
// hand is not believed. The backup file itself keeps its format.
#ifndef PDV_BACKUP_BACKUP_SIDECAR_H_
#define PDV_BACKUP_BACKUP_SIDECAR_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "backup/backup_summary.h"
#include "util/result.h"

namespace pdv {

inline constexpr char kSidecarSuffix[] = ".meta";

// The note of a backup whose content nothing can vouch for.
inline constexpr char kUncheckedBackupNote[] =
    "Este backup não tem soma de verificação (é de uma versão anterior ou veio de outro lugar): "
    "não dá para conferir se o conteúdo está íntegro.";

struct BackupSidecar {
  BackupSummary summary;
  // Lower-case hex; none for a summary computed later for a file written
  // without one, which vouches for nothing.
  std::optional<std::string> sha256;
  // False for a sidecar read back whose seal does not cover its summary
  // and checksum (edited by hand, or written by an earlier version).
  bool sealed = true;
};

// "{file}.meta".
std::filesystem::path sidecar_path(const std::filesystem::path& file);

// Lower-case hex SHA-256 of "bytes".
std::string sha256_hex(std::string_view bytes);

// The one writer of backup files: drops a sidecar left under the same
// name, writes "text" to "file" through a temporary file and a rename,
// then its sidecar the same way (summary and checksum of "text"). A
// sidecar that cannot be written leaves a sound backup without one (it is
// then accepted with a note); only the backup's own write fails the call.
Status write_backup_file(const std::filesystem::path& file, std::string_view text);

// The sidecar of "file", when there is one that reads as a sidecar
// ("sealed" says whether its seal covers what it holds).
std::optional<BackupSidecar> read_sidecar(const std::filesystem::path& file);

// Writes "sidecar", sealed, for "file" through a temporary file and a
// rename; with "replace" false an existing sidecar is left as it is,
// unless it does not read as one. One writer at a time in this process.
// REQUIRES: "sidecar" is sealed or its summary was taken from the file.
Status write_sidecar(const std::filesystem::path& file, const BackupSidecar& sidecar,
                     bool replace);

// Deletes "file" and then its sidecar; false when "file" could not be
// deleted (its sidecar then stays). A missing sidecar is no failure.
bool remove_backup_file(const std::filesystem::path& file);

// What the listing shows of "file": its sidecar, while it is sealed and its
// size matches the file; otherwise the summary read from the file once and
// kept in a new sealed sidecar, with the checksum the old one held (a
// checksum is never taken afresh: a changed file must fail its check).
// None when the file cannot be read.
std::optional<BackupSidecar> listed_sidecar(const std::filesystem::path& file);

// How the content of a backup compared with its sidecar.
enum class BackupCheck { kMatches, kNoChecksum };

// Checks "text", the bytes read from "file", against the checksum kept
// beside it. A mismatch fails (kInvalid) with "O backup {shown} está
// danificado: ...", naming the file as "shown".
Result<BackupCheck> check_backup_text(const std::filesystem::path& file, std::string_view text,
                                      const std::string& shown);

// check_backup_text for a backup about to be restored: a mismatch adds
// that nothing was restored.
Result<BackupCheck> check_backup_to_restore(const std::filesystem::path& file,
                                            std::string_view text, const std::string& shown);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_SIDECAR_H_
