#include "update/update_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "util/files.h"

namespace pdv {
namespace {

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Error::Internal(os_error_text(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Status::Ok();
}

Status write_synced(const std::filesystem::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return Error::Internal(os_error_text(errno));
  Status written = write_all(fd, bytes);
  if (written.ok() && ::fchmod(fd, 0755) != 0) written = Error::Internal(os_error_text(errno));
  if (written.ok() && ::fsync(fd) != 0) written = Error::Internal(os_error_text(errno));
  if (::close(fd) != 0 && written.ok()) written = Error::Internal(os_error_text(errno));
  return written;
}

void sync_folder(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<std::filesystem::path> own_executable() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error::Internal(ec.message());
  // After an earlier install in this run the link names the old, unlinked
  // file; the program's path is the part before the marker.
  std::string text = exe.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.size() > kDeleted.size() && text.ends_with(kDeleted)) {
    text.resize(text.size() - kDeleted.size());
  }
  return std::filesystem::path(text);
}

Status replace_executable(const std::filesystem::path& executable, std::string_view bytes) {
  std::filesystem::path temp = executable;
  temp += ".update-new";
  Status written = write_synced(temp, bytes);
  if (written.ok() && ::rename(temp.c_str(), executable.c_str()) != 0) {
    written = Error::Internal(os_error_text(errno));
  }
  if (!written.ok()) {
    ::unlink(temp.c_str());
    return written;
  }
  sync_folder(executable.parent_path());
  return Status::Ok();
}

Status start_program(const std::filesystem::path& program, char** argv) {
  ::execv(program.c_str(), argv);
  return Error::Internal(os_error_text(errno));
}

}  // namespace pdv
