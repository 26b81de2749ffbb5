/*
 * Opens loopback TCP sockets for tests that need a known outcome of a connection attempt. The
 * kernel picks a free port, which a listener then keeps or closed_loopback_address gives back at
 * once. A stalled listener also connects to itself until its queue is full.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <poll.h>

namespace pdv::test {
namespace {

int bound_socket(int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the kernel for a free port; getsockname reads back which one it chose.
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

LoopbackListener::LoopbackListener(bool stalled) {
  fd_ = bound_socket(&port_);
  ::listen(fd_, stalled ? 0 : 16);
  if (!stalled) return;
  // With a backlog of 0 the kernel queues one connection; after that it
  // drops SYNs and a connecting client waits. Queue a few to be sure.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a connection whose SYN is dropped would otherwise hang the
    // constructor. The sockets stay open until the destructor.
    int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers_.push_back(c);
  }
  // Waits up to 200 ms for the first connection to complete, so the queue is taken before a test
  // uses the address.
  pollfd p{fillers_.front(), POLLOUT, 0};
  ::poll(&p, 1, 200);
}

LoopbackListener::~LoopbackListener() {
  for (int c : fillers_) ::close(c);
  ::close(fd_);
}

std::string LoopbackListener::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string closed_loopback_address() {
  int port = 0;
  int fd = bound_socket(&port);
  ::close(fd);
  return "127.0.0.1:" + std::to_string(port);
}

}  // namespace pdv::test
