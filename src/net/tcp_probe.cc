/*
 * Checks whether a TCP connection to an address can be made. tcp_connects splits the text,
 * resolves the host and starts a non-blocking connect; wait_connected then waits for the outcome.
 * The socket and the address list are released whether or not it connects.
 */
#include "net/tcp_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace pdv {
namespace {

bool split_host_port(const std::string& text, std::string* host, std::string* port) {
  // Splitting at the last colon lets a bracketed IPv6 address through: "[::1]:443" gives "::1" and
  // "443".
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  *host = text.substr(0, colon);
  if (host->size() > 2 && host->front() == '[' && host->back() == ']') {
    *host = host->substr(1, host->size() - 2);
  }
  *port = text.substr(colon + 1);
  return true;
}

bool wait_connected(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLOUT, 0};
  int n;
  do {
    n = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  int err = 0;
  socklen_t len = sizeof err;
  // A refused connection also wakes poll; SO_ERROR tells it apart from one that was made.
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

}  // namespace

bool tcp_connects(const std::string& host_port, std::chrono::milliseconds timeout) {
  std::string host, port;
  if (!split_host_port(host_port, &host, &port)) return false;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  // The port must be a number; a service name such as "https" fails to resolve.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
    return false;
  }
  bool ok = false;
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    int r = ::connect(fd, found->ai_addr, found->ai_addrlen);
    if (r == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      // The connect is still under way, which is the usual case for a non-blocking socket.
      ok = wait_connected(fd, timeout);
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return ok;
}

}  // namespace pdv
