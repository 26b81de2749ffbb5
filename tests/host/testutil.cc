/*
 * Backs the host tests with temporary folders, scoped environment variables and a runner for child
 * processes. The runner copies the current environment on every call, so a variable set for a
 * scope also reaches the programs started in it. One poll loop feeds the child's input and
 * collects both of its outputs. That loop counts on SIGPIPE being ignored, which a static
 * initialiser arranges for the whole test program before main.
 */
#include "testutil.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "util/files.h"

extern char** environ;

namespace pdv::test {

TempDir::TempDir() {
  // mkdtemp writes the final name over the X characters, so it needs a string it may change.
  std::string pattern = (std::filesystem::temp_directory_path() / "pdv-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  path_ = made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
}

TempDir::~TempDir() {
  // Errors are dropped because a destructor must not throw. The owner's rights come back first,
  // since a test may have taken them from the folder and its files could then not be removed.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::map<std::string, std::string>& env) {
  ProcessResult result;
  int in[2], out[2], err[2];
  // Close-on-exec keeps these ends out of the child, except the three copies made below. A child
  // that inherited the write end of its own input would never see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
      ::pipe2(err, O_CLOEXEC) != 0) {
    // The exit code is still -1 here, a value no finished child gives, so callers can tell that
    // nothing ran.
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  // Collected in a map so that a value from the caller replaces the inherited one instead of
  // standing beside it.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv(*e);
    size_t eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) vars[k] = v;
  std::vector<std::string> env_text;
  for (const auto& [k, v] : vars) env_text.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  // These pointers lead into env_text, which must not change from here until the child has
  // started.
  for (std::string& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  // Does not search PATH: the first argument has to be a path to the program.
  int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  // The parent now gives up the child's ends. While it held a write end of an output pipe, reading
  // that pipe would never reach its end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }
  size_t written = 0;
  bool in_open = true;
  bool out_open = true, err_open = true;
  if (input.empty()) {
    ::close(in[1]);
    in_open = false;
  }
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    // An index of -1 marks a pipe that is already closed and not polled in this round.
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) { out_i = n; fds[n++] = {out[0], POLLIN, 0}; }
    if (err_open) { err_i = n; fds[n++] = {err[0], POLLIN, 0}; }
    if (in_open) { in_i = n; fds[n++] = {in[1], POLLOUT, 0}; }
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buf[65536];
    auto drain = [&](int idx, int fd, std::string& into, bool& open) {
      // Reads on any event, also a hang-up: what is left in the pipe comes first, and only a read
      // of 0 bytes closes it.
      if (idx < 0 || fds[idx].revents == 0) return;
      ssize_t got = ::read(fd, buf, sizeof buf);
      if (got > 0) {
        into.append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        open = false;
      }
    };
    drain(out_i, out[0], result.out, out_open);
    drain(err_i, err[0], result.err, err_open);
    if (in_i >= 0 && fds[in_i].revents != 0) {
      ssize_t put = ::write(in[1], input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // A failed write, for instance to a child that has closed its input, stops the feeding but
      // not the run; the outputs are still collected.
      if (put < 0 || written == input.size()) {
        ::close(in[1]);
        in_open = false;
      }
    }
  }
  if (in_open) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Follows the shell's convention for a death by signal: SIGKILL, number 9, gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string file_text(const std::filesystem::path& path) {
  Result<std::string> text = read_whole_file(path);
  return text.ok() ? text.value() : std::string();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final line break adds no empty line, and text after the last break still counts as a line:
  // "a\n\nb" gives "a", "" and "b".
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

}  // namespace pdv::test

namespace {
// A child that exits before reading its input must not kill the test run.
const bool kIgnoreSigpipe = [] {
  ::signal(SIGPIPE, SIG_IGN);
  return true;
}();
}  // namespace

namespace pdv::test {

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // The old value is copied before setenv, which may invalidate the pointer from getenv. If the
  // variable was not set, old_ stays empty and the destructor removes the variable again. The name
  // is kept as a pointer only, so it must outlive the object.
  if (const char* old = std::getenv(name)) old_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

}  // namespace pdv::test
