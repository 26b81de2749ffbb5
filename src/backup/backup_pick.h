// pick_backup_file: a backup chosen anywhere with the open-file dialog.
//
// Threads: runs on a worker; the dialog itself is the Platform's, shown on
// the main loop while the worker waits for its path.
#ifndef PDV_BACKUP_BACKUP_PICK_H_
#define PDV_BACKUP_BACKUP_PICK_H_

#include <cstdint>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class Platform;

// The largest file taken for a backup. Backups are written whole from the
// business document however large the shop grows, so the limit follows
// what the page itself can hold: the web view's strings end at 2^31 - 1
// characters, and no document, hence no backup written from one, is
// longer. (A lower limit refused the automatic backups of a shop of some
// years on the new computer meant to restore them.)
inline constexpr uint64_t kMaxBackupFileBytes = 2'147'483'647;

inline constexpr char kPickBackupTitle[] = "Escolha o arquivo de backup do Quenvar (.json)";
inline constexpr char kPickBackupFilter[] = "Backup (.json)";
inline constexpr char kBackupTooLarge[] =
    "O arquivo é grande demais para ser um backup do Quenvar.";

struct PickBackupRequest {
  // Files larger than this are refused before they are read.
  uint64_t max_bytes = kMaxBackupFileBytes;
};

// Opens the open-file dialog and returns {"text": the chosen file's text,
// unparsed, "checksum": whether a checksum kept beside it vouches for it},
// or null when the dialog was cancelled. Text that does not match the
// checksum beside it gives "O backup {name} está danificado: ...". While the store holds no operator
// anyone may call it (a new computer restores before its first sign-in);
// otherwise, or when the operators cannot be counted, it REQUIRES
// require_backup_access. A file that cannot be examined or read gives
// "Não foi possível ler o arquivo: {}", one above "max_bytes" the
// too-large text. Blocks while the dialog is open: run it on a worker.
Result<Json> pick_backup_file(Platform& app, Db& db, AuthState& auth,
                              const PickBackupRequest& request = {});

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_PICK_H_
