#include "telemetry/panic_hook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

namespace pdv {
namespace {

std::mutex g_mu;
std::filesystem::path g_log;

std::string describe_current_exception() {
  std::exception_ptr e = std::current_exception();
  if (!e) return "std::terminate";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "exceção desconhecida";
  }
}

void on_terminate() {
  std::filesystem::path log = panic_hook_log_path();
  if (!log.empty()) {
    ::mkdir(log.parent_path().c_str(), 0700);
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      std::string line = "[panic] " + describe_current_exception() + "\n";
      ssize_t ignored = ::write(fd, line.data(), line.size());
      (void)ignored;
      ::close(fd);
    }
  }
  std::abort();
}

}  // namespace

void install_panic_hook(const std::filesystem::path& error_log) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_log = error_log;
  }
  std::set_terminate(on_terminate);
}

std::filesystem::path panic_hook_log_path() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_log;
}

}  // namespace pdv
