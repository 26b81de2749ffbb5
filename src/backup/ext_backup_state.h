// ExtBackupState: the outcome of the last copy to the external backup folder,
// and of the last automatic backup.
#ifndef PDV_BACKUP_EXT_BACKUP_STATE_H_
#define PDV_BACKUP_EXT_BACKUP_STATE_H_

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace pdv {

class ExtBackupState {
 public:
  ExtBackupState() = default;
  ExtBackupState(const ExtBackupState&) = delete;
  ExtBackupState& operator=(const ExtBackupState&) = delete;

  std::mutex mu;
  // Epoch milliseconds of the last successful copy.
  std::optional<int64_t> last_ok_at;
  // Text of the last failed copy; cleared by a success.
  std::optional<std::string> last_error;
  // Why the last automatic backup of this computer could not be written;
  // cleared when one is written (or found unchanged) again.
  std::optional<std::string> auto_error;
  // When this process last wrote a new automatic backup, on a clock that
  // never goes back (milliseconds): the pacing must hold also while the
  // wall clock stands behind the newest backup's name.
  std::optional<uint64_t> auto_written_at;
};

}  // namespace pdv

#endif  // PDV_BACKUP_EXT_BACKUP_STATE_H_
