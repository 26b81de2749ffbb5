/*
 * Decides in two steps whether a file can serve as the program: its ELF header is compared with
 * the machine this code was built for, then the file is run with kSelfCheckFlag and its output is
 * read through a pipe. One deadline covers both reading the output and waiting for the end. A
 * child still running when that time is up is killed and reaped.
 */
#include "update/update_program.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "util/files.h"

extern char** environ;

namespace pdv {
namespace {

constexpr char kNotAProgram[] = "o arquivo baixado não é um programa para este computador";
constexpr char kNoStart[] = "o programa baixado não iniciou no teste";
constexpr size_t kMaxOutput = 4096;

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
#error "update packages: unknown machine architecture"
#endif

bool little_endian() {
  const uint16_t one = 1;
  return *reinterpret_cast<const unsigned char*>(&one) == 1;
}

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as no limit. Parts of a millisecond are
// cut off: 0.9 ms left gives 0.
int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads the program's output until it closes it or the time is up; false
// when the time ran out first.
bool read_output(int fd, Clock::time_point deadline, std::string& out) {
  char buf[512];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, ms_left(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // 0 means that the time ran out; a poll error other than EINTR is reported the same way.
    if (ready <= 0) return false;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    // Output past the limit is read and dropped, because a full pipe would block the child. The
    // size is tested before the append, so "out" can pass the limit: 4095 bytes plus a read of 512
    // make 4607.
    if (out.size() < kMaxOutput) out.append(buf, static_cast<size_t>(n));
  }
}

// The exit status once the program has ended; none when it is still running
// at the deadline (it is then killed).
std::optional<int> wait_until(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    // There is no status to give, so -1 takes its place: its low seven bits are set, WIFEXITED is
    // false and the caller reports a failed start.
    if (done < 0 && errno != EINTR) return -1;
    if (ms_left(deadline) == 0) break;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  // The killed child still has to be reaped, or it would stay a zombie while this process runs.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return std::nullopt;
}

Result<pid_t> spawn_with_output(const std::filesystem::path& program, int out_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The duplicate at 1 does not take over close-on-exec, so it stays open in the new program.
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string path = program.string();
  std::string flag = kSelfCheckFlag;
  char* argv[] = {path.data(), flag.data(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) return Error::Internal(os_error_text(rc));
  return pid;
}

std::string first_line(const std::string& out) {
  // Without a line break the whole output is the line; "1.4.0 \r\n" gives "1.4.0".
  std::string line = out.substr(0, out.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

Status check_program_header(std::string_view bytes) {
  if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
    return Error::Invalid(kNotAProgram);
  }
  Elf64_Ehdr h;
  // Copied out because the bytes may not be aligned for the struct.
  std::memcpy(&h, bytes.data(), sizeof h);
  bool ours = h.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
              h.e_ident[EI_DATA] == (little_endian() ? ELFDATA2LSB : ELFDATA2MSB) &&
              (h.e_type == ET_EXEC || h.e_type == ET_DYN) && h.e_machine == kMachine;
  return ours ? Status::Ok() : Status(Error::Invalid(kNotAProgram));
}

Status check_program_starts(const std::filesystem::path& program, const std::string& version,
                            int timeout_ms) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return Error::Internal(os_error_text(errno));
  // Our own write end is closed right after the spawn: while it stayed open, read_output would
  // never see the end of the output.
  Result<pid_t> pid = spawn_with_output(program, pipe_fds[1]);
  ::close(pipe_fds[1]);
  if (!pid.ok()) {
    ::close(pipe_fds[0]);
    return Error::Invalid(std::string(kNoStart) + ": " + pid.error().text());
  }
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string out;
  bool closed = read_output(pipe_fds[0], deadline, out);
  ::close(pipe_fds[0]);
  // A child that closed its output gets the rest of the shared time to end; otherwise the deadline
  // is now, which leaves it one check before the kill.
  std::optional<int> status = wait_until(pid.value(), closed ? deadline : Clock::now());
  if (!status) {
    return Error::Invalid("o programa baixado não terminou o teste a tempo");
  }
  std::string said = first_line(out);
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || said.empty()) {
    return Error::Invalid(kNoStart);
  }
  if (!version.empty() && said != version) {
    return Error::Invalid("o programa baixado diz ser a versão " + said + ", não a " + version);
  }
  return Status::Ok();
}

}  // namespace pdv
