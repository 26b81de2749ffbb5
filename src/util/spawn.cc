/*
 * Starts a program through posix_spawnp and leaves a detached thread waiting for its end.
 */
#include "util/spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "util/files.h"

extern char** environ;

namespace pdv {

Status spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error::Invalid("nenhum programa indicado");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // These pointers borrow from argv's strings, which outlive the spawn call; the list must end in
  // a null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int err = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // posix_spawnp returns the error code itself rather than setting errno.
  if (err != 0) return Error::Internal(os_error_text(err));
  // Reap the child whenever it ends; nobody looks at its exit status.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return Status::Ok();
}

}  // namespace pdv
