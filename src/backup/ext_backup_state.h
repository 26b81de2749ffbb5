// ExtBackupState: the outcome of the last copy to the external backup folder.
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
};

}  // namespace pdv

#endif  // PDV_BACKUP_EXT_BACKUP_STATE_H_
