#include "lib/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "util/files.h"

namespace pdv {

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) close(fd_);
}

Result<std::unique_ptr<DataFolderLock>> lock_data_folder(const std::filesystem::path& dir,
                                                          std::chrono::milliseconds wait) {
  // A folder that cannot be made is set-up's to report, with its own text.
  if (!make_private_dirs(dir).ok()) return std::make_unique<DataFolderLock>(-1);
  std::filesystem::path file = dir / kDataFolderLockName;
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::make_unique<DataFolderLock>(-1);
  // flock belongs to this open file: a second open, in this process or in
  // another, is refused until the first is closed or its process dies.
  auto give_up = std::chrono::steady_clock::now() + wait;
  int r = flock(fd, LOCK_EX | LOCK_NB);
  int why = r == 0 ? 0 : errno;
  while (r != 0 && (why == EINTR || (why == EWOULDBLOCK && std::chrono::steady_clock::now() < give_up))) {
    if (why == EWOULDBLOCK) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r = flock(fd, LOCK_EX | LOCK_NB);
    why = r == 0 ? 0 : errno;
  }
  if (r == 0) return std::make_unique<DataFolderLock>(fd);
  close(fd);
  if (why == EWOULDBLOCK) return Error::Denied(kAlreadyOpenText);
  // A file system without locks: go on as the only copy, as before.
  return std::make_unique<DataFolderLock>(-1);
}

}  // namespace pdv
