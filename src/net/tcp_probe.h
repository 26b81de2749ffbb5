// A TCP connection attempt with a time-out, for the online check.
#ifndef PDV_NET_TCP_PROBE_H_
#define PDV_NET_TCP_PROBE_H_

#include <chrono>
#include <string>

namespace pdv {

// Resolves "host_port" ("address:port"; the first address it yields),
// connects with "timeout" and closes at once without sending anything.
// Returns true when the connection was made.
bool tcp_connects(const std::string& host_port, std::chrono::milliseconds timeout);

}  // namespace pdv

#endif  // PDV_NET_TCP_PROBE_H_
