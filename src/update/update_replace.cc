#include "update/update_replace.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "telemetry/error_log.h"
#include "update/update_program.h"
#include "update/update_start_watch.h"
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

// A new file, never one that is already there.
Status write_synced(const std::filesystem::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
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

constexpr char kNothingInstalled[] = "; nada foi instalado.";

// A name beside "file" that no other install, in this process or another,
// writes to.
std::filesystem::path unique_path_beside(const std::filesystem::path& file) {
  static std::atomic<unsigned> next{0};
  std::filesystem::path temp = file;
  temp += ".update-" + std::to_string(::getpid()) + "-" + std::to_string(next++);
  return temp;
}

// The running program stays reachable at "previous": a second name for the
// same file, or a copy where the folder allows no second name. Made under a
// name of its own and renamed over "previous", so that installs that meet
// never find the other's name in the way.
Status keep_previous(const std::filesystem::path& executable,
                     const std::filesystem::path& previous) {
  std::filesystem::path temp = unique_path_beside(previous);
  if (::link(executable.c_str(), temp.c_str()) != 0) {
    std::error_code ec;
    std::filesystem::copy_file(executable, temp, ec);
    if (ec) {
      ::unlink(temp.c_str());
      return Error::Internal(ec.message());
    }
  }
  int renamed = ::rename(temp.c_str(), previous.c_str());
  int err = errno;
  // A rename between two names of one file leaves both: the temporary goes.
  ::unlink(temp.c_str());
  if (renamed != 0) return Error::Internal(os_error_text(err));
  return Status::Ok();
}

}  // namespace

std::filesystem::path previous_program_path(const std::filesystem::path& executable) {
  std::filesystem::path previous = executable;
  previous += ".previous";
  return previous;
}

Status install_program(const std::filesystem::path& executable, std::string_view bytes,
                       const std::string& version, int timeout_ms) {
  Status header = check_program_header(bytes);
  if (!header.ok()) return Error::Invalid(header.error().text() + kNothingInstalled);
  std::filesystem::path temp = unique_path_beside(executable);
  Status ready = write_synced(temp, bytes);
  if (ready.ok()) {
    Status starts = check_program_starts(temp, version, timeout_ms);
    if (!starts.ok()) ready = Error::Invalid(starts.error().text() + kNothingInstalled);
  }
  std::filesystem::path previous = previous_program_path(executable);
  if (ready.ok()) {
    Status kept = keep_previous(executable, previous);
    if (!kept.ok()) {
      ready = Error::Internal("o programa atual não pôde ser guardado: " + kept.error().text() +
                              kNothingInstalled);
    }
  }
  if (ready.ok() && ::rename(temp.c_str(), executable.c_str()) != 0) {
    ready = Error::Internal(os_error_text(errno));
    ::unlink(previous.c_str());
  }
  if (!ready.ok()) {
    ::unlink(temp.c_str());
    return ready;
  }
  sync_folder(executable.parent_path());
  return Status::Ok();
}

Result<std::filesystem::path> own_executable() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error::Internal(os_error_text(ec.value()));
  // After an earlier install in this run the link names the old, unlinked
  // file; the program's path is the part before the marker.
  std::string text = exe.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.size() > kDeleted.size() && text.ends_with(kDeleted)) {
    text.resize(text.size() - kDeleted.size());
  }
  return std::filesystem::path(text);
}

Status start_program(const std::filesystem::path& program, char** argv) {
  ::execv(program.c_str(), argv);
  return Error::Internal(os_error_text(errno));
}

}  // namespace pdv

extern char** environ;

namespace pdv {
namespace {

// The first bytes of "file", enough for its ELF header.
Result<std::string> program_head(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error::Internal(os_error_text(errno));
  std::string head(256, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

// How a watched process ended, for the error log.
std::string end_text(int status) {
  if (WIFSIGNALED(status)) {
    return "a nova versão fechou antes de abrir a janela (sinal " +
           std::to_string(WTERMSIG(status)) + ")";
  }
  return "a nova versão fechou antes de abrir a janela (código " +
         std::to_string(WEXITSTATUS(status)) + ")";
}

// Starts "executable" as a child and waits until its first start has
// drawn its window or ended by itself (Ok), or died (the error).
Status watch_first_start(const std::filesystem::path& executable, char** argv,
                         const std::filesystem::path& data_dir) {
  std::vector<char*> args;
  for (char** a = argv; *a != nullptr; ++a) {
    if (std::strcmp(*a, "--automation") != 0) args.push_back(*a);
  }
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, executable.c_str(), nullptr, nullptr, args.data(), environ);
  if (rc != 0) return Error::Internal(os_error_text(rc));
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    // One that ended by itself (another copy of the program was open) did
    // not fail; its watch stays for the next start.
    if (done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) return Status::Ok();
    if (done == pid) return Error::Internal(end_text(status));
    if (done < 0 && errno != EINTR) return Error::Internal(os_error_text(errno));
    if (first_start_shown(data_dir, executable)) return Status::Ok();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

Status put_previous_program_back(const std::filesystem::path& executable) {
  std::filesystem::path previous = previous_program_path(executable);
  Result<std::string> head = program_head(previous);
  Status usable = head.ok() ? check_program_header(head.value()) : Status(head.error());
  if (usable.ok() && ::access(previous.c_str(), X_OK) != 0) {
    usable = Error::Internal(os_error_text(errno));
  }
  if (usable.ok()) usable = check_program_starts(previous, "", kSelfCheckTimeoutMs);
  if (!usable.ok()) {
    return Error::Internal("o programa anterior não serve: " + usable.error().text());
  }
  if (::rename(previous.c_str(), executable.c_str()) != 0) {
    return Error::Internal(os_error_text(errno));
  }
  sync_folder(executable.parent_path());
  return Status::Ok();
}

Status start_updated_program(const std::filesystem::path& executable, char** argv,
                             const std::filesystem::path& data_dir) {
  Status starts = check_program_starts(executable, "", kSelfCheckTimeoutMs);
  if (starts.ok() && data_dir.empty()) starts = start_program(executable, argv);
  if (starts.ok()) starts = watch_first_start(executable, argv, data_dir);
  if (starts.ok()) return Status::Ok();
  Status back = put_previous_program_back(executable);
  if (!back.ok()) {
    return Error::Internal("a nova versão não iniciou (" + starts.error().text() +
                           ") e o programa anterior não pôde ser posto de volta: " +
                           back.error().text());
  }
  std::string text = "A nova versão não iniciou (" + starts.error().text() +
                     "); o programa anterior foi posto de volta.";
  if (!data_dir.empty()) {
    log_error(error_log_path(data_dir), "update", text);
    note_put_back(data_dir, executable);
  }
  std::fprintf(stderr, "pdv-tarvo: %s\n", text.c_str());
  Status again = start_program(executable, argv);
  return Error::Internal("o programa anterior também não iniciou: " + again.error().text());
}

}  // namespace pdv
