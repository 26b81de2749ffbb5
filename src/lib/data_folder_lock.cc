#include "lib/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "util/files.h"

namespace pdv {
namespace {

// flock belongs to the open file "fd": a second open, in this process or
// in another, is refused until the first is closed or its process dies.
// 0 once held, else the reason.
int lock_within(int fd, std::chrono::steady_clock::time_point give_up) {
  int r = flock(fd, LOCK_EX | LOCK_NB);
  int why = r == 0 ? 0 : errno;
  while (r != 0 && (why == EINTR || (why == EWOULDBLOCK && std::chrono::steady_clock::now() < give_up))) {
    if (why == EWOULDBLOCK) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r = flock(fd, LOCK_EX | LOCK_NB);
    why = r == 0 ? 0 : errno;
  }
  return why;
}

// The descriptor of "path" opened with "flags" and locked: -1 when it
// could not be opened or the file system has no locks; kBusy when another
// holder keeps it.
constexpr int kBusy = -2;
int open_locked(const std::filesystem::path& path, int flags,
                std::chrono::steady_clock::time_point give_up) {
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  int why = lock_within(fd, give_up);
  if (why == 0) return fd;
  close(fd);
  return why == EWOULDBLOCK ? kBusy : -1;
}

}  // namespace

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) close(fd_);
  if (folder_fd_ >= 0) close(folder_fd_);
}

Result<std::unique_ptr<DataFolderLock>> lock_data_folder(const std::filesystem::path& dir,
                                                          std::chrono::milliseconds wait) {
  // A folder that cannot be made is set-up's to report, with its own text.
  if (!make_private_dirs(dir).ok()) return std::make_unique<DataFolderLock>(-1);
  auto give_up = std::chrono::steady_clock::now() + wait;
  // The folder cannot be unlinked from under the copy that holds it, as
  // the lock file can.
  int folder = open_locked(dir, O_RDONLY | O_DIRECTORY, give_up);
  if (folder == kBusy) return Error::Denied(kAlreadyOpenText);
  int file = open_locked(dir / kDataFolderLockName, O_RDWR | O_CREAT | O_NOFOLLOW, give_up);
  if (file == kBusy) {
    if (folder >= 0) close(folder);
    return Error::Denied(kAlreadyOpenText);
  }
  // A file system without locks: go on as the only copy, as before.
  return std::make_unique<DataFolderLock>(file, folder);
}

}  // namespace pdv
