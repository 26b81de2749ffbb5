// One running copy per data folder: a lock on the folder itself and on a
// file inside it, held for the life of the process, whatever the desktop
// session or bus it runs on.
#ifndef PDV_LIB_DATA_FOLDER_LOCK_H_
#define PDV_LIB_DATA_FOLDER_LOCK_H_

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "util/result.h"

namespace pdv {

// The lock file inside the data folder.
inline constexpr char kDataFolderLockName[] = "pdv-tarvo.lock";

// Title and text shown by a copy that finds the folder in use.
inline constexpr char kAlreadyOpenTitle[] = "PDV Tarvo — já está aberto";
inline constexpr char kAlreadyOpenText[] =
    "O PDV já está aberto em outra sessão deste computador, com os mesmos dados. Use a janela "
    "que já está aberta, ou feche-a antes de abrir o PDV de novo.";

// The held lock; released when destroyed, and by the system when the
// process ends in any way, so a crash leaves no stale lock behind.
class DataFolderLock {
 public:
  explicit DataFolderLock(int fd, int folder_fd = -1) : fd_(fd), folder_fd_(folder_fd) {}
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();
  // False when the folder could not be locked for a reason other than
  // another copy (no lock file could be made there): set-up then tells
  // what is wrong with the folder.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
  int folder_fd_;
};

// Takes the lock of data folder "dir", creating the folder when missing.
// The folder itself is locked, so deleting the lock file under a running
// copy lets no second one in; the file is locked too, as copies before
// this one only lock it.
// Fails (kDenied) with kAlreadyOpenText when another holder keeps it for
// "wait" (a copy that is just closing lets go within moments), this
// process included through an earlier lock. The descriptor is closed on
// exec, so programs started from here never keep the lock.
Result<std::unique_ptr<DataFolderLock>> lock_data_folder(
    const std::filesystem::path& dir, std::chrono::milliseconds wait = std::chrono::milliseconds(0));

}  // namespace pdv

#endif  // PDV_LIB_DATA_FOLDER_LOCK_H_
