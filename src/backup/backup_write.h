// write_auto_backup and export_backup: the stored business document written
// to a backup file, with the operators' stored PIN hashes.
//
// Threads: runs on the command thread or a worker (write_auto_backup is
// kAsync); the Db lock only while the text is built; files only.
#ifndef PDV_BACKUP_BACKUP_WRITE_H_
#define PDV_BACKUP_BACKUP_WRITE_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "json/json.h"
#include "util/epoch_clock.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class ExtBackupState;
class Platform;

// The least time between two new automatic backups. The page asks once a
// minute by its own clock, counted from when it asked, so the host keeps
// a few seconds of slack for the time a request takes to arrive.
inline constexpr uint64_t kAutoBackupGapMs = 55'000;

inline constexpr char kAutoBackupPaced[] =
    "O backup automático mais recente tem menos de um minuto. Tente de novo em instantes.";
inline constexpr char kNothingToBackUp[] = "Ainda não há dados gravados para copiar.";

// "Não foi possível gravar o backup em {folder}: {why}".
Error backup_write_failure(const std::filesystem::path& folder, const Error& why);

// Writes the backup text "text" to "file" with its sidecar
// (write_backup_file): the automatic, manual and emergency backups of the
// data folder are written here. A failure gives backup_write_failure's
// text for the file's folder.
Status write_data_folder_backup(const std::filesystem::path& file, const std::string& text);

// Milliseconds on a clock that never goes back (steady_clock).
uint64_t monotonic_ms();

struct AutoBackupRequest {
  // The present: the time stamp of a new file's name, and what is "after" it.
  EpochClock now_ms = system_epoch_ms;
  // The pacing's clock, which no change of the date moves.
  std::function<uint64_t()> monotonic_ms = pdv::monotonic_ms;
  // Given the newest automatic backup once it stands, written or not. When
  // empty, copy_to_external_if_configured.
  std::function<void(const std::filesystem::path&)> copy_external = nullptr;
  // A copy the owner asked for ("Copiar agora"): always made, never paced,
  // and not counted by the pacing of the automatic ones.
  bool asked_by_owner = false;
};

// Writes "backups/auto/auto-{ms}.json", named by the present time, from
// what the store holds (never from text the page sends) unless the newest
// automatic backup already holds the same text, prunes the folder after a
// new file, and hands the newest file to the external copy, whose outcome
// never fails this call. Returns the newest file's full path as a JSON
// string. Files named after the present (the clock stood ahead) are never
// "the newest" here; they stay as they are. An automatic backup is written
// at most once every kAutoBackupGapMs after the last one this process
// wrote: sooner, a changed store gives kAutoBackupPaced (kind kDenied) and
// nothing is written; a copy asked for by the owner is never paced. An
// empty store gives kNothingToBackUp.
// REQUIRES a signed-in operator ("Sessão expirada. Entre novamente.").
// A store that cannot be read, a folder or file that cannot be made: that
// error's text, no file written, and the text kept in "ext" for the
// health check until an automatic backup succeeds again.
Result<Json> write_auto_backup(Platform& app, Db& db, AuthState& auth, ExtBackupState& ext,
                               const AutoBackupRequest& request);

struct ExportBackupRequest {
  // The time stamp of the file's name.
  EpochClock now_ms = system_epoch_ms;
};

// Writes "backups/pdv-backup-{ms}.json" from what the store holds and
// returns its full path. Manual backups are never pruned. REQUIRES role
// admin or gerente. A file that cannot be written gives "Não foi possível
// gravar o backup em {folder}: {reason}".
Result<Json> export_backup(Platform& app, Db& db, AuthState& auth,
                           const ExportBackupRequest& request);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_WRITE_H_
