/*
 * Reads and writes whole files through POSIX calls and reports failures as errno texts. Both
 * writers share one loop: write_whole_file works in place, while write_file_atomically goes
 * through a temporary file in the same folder and a rename. Making that rename itself durable is a
 * separate step, flush_folder.
 */
#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "util/utf8.h"

namespace pdv {
namespace {

Status write_fd(int fd, std::string_view content) {
  size_t done = 0;
  // write may take fewer bytes than asked, so "done" moves on by what was taken: 10 bytes of which
  // 4 are taken leave 6 for the next turn. A signal (EINTR) only repeats the call.
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::Internal(os_error_text(errno));
    }
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

}  // namespace

Status make_private_dirs(const std::filesystem::path& dir) {
  std::filesystem::path current;
  for (const auto& part : dir) {
    // Grows the path part by part: "/a/b" tries "/", "/a" and "/a/b". Folders that already exist
    // keep their mode.
    current /= part;
    if (::mkdir(current.c_str(), 0700) == 0) continue;
    int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // Something other than a folder holds the name, so "não é uma pasta" is reported instead of "o
    // arquivo já existe".
    if (err == EEXIST) err = ENOTDIR;
    return Error::Internal(os_error_text(err));
  }
  return Status::Ok();
}

Status write_whole_file(const std::filesystem::path& path, std::string_view content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Error::Internal(os_error_text(errno));
  Status written = write_fd(fd, content);
  if (::close(fd) != 0 && written.ok()) return Error::Internal(os_error_text(errno));
  return written;
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Error::Internal(os_error_text(errno));
  Status written = write_fd(fd, content);
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on an incomplete file.
  if (written.ok() && ::fsync(fd) != 0) written = Error::Internal(os_error_text(errno));
  if (::close(fd) != 0 && written.ok()) written = Error::Internal(os_error_text(errno));
  if (written.ok() && ::rename(tmp.c_str(), path.c_str()) != 0) {
    written = Error::Internal(os_error_text(errno));
  }
  // "path" still has its old content at this point; only the temporary file is removed.
  if (!written.ok()) ::unlink(tmp.c_str());
  return written;
}

Status flush_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error::Internal(os_error_text(errno));
  // errno is saved at once because close may overwrite it.
  int err = ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return Error::Internal(os_error_text(err));
  return Status::Ok();
}

void flush_folder(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error::Internal(os_error_text(errno));
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Error::Internal(os_error_text(err));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  Result<std::string> bytes = read_whole_file(path);
  if (!bytes.ok()) return bytes.error();
  // The check needs the whole content, since a character's bytes may be split between two reads.
  if (!valid_utf8(bytes.value())) return Error::Invalid(kNotUtf8Text);
  return bytes;
}

}  // namespace pdv
