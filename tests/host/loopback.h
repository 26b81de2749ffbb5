// Loopback TCP listeners for the online-check tests: one that accepts, and
// one whose queue is full so that a connection attempt never completes.
#ifndef PDV_TESTS_HOST_LOOPBACK_H_
#define PDV_TESTS_HOST_LOOPBACK_H_

#include <string>
#include <vector>

namespace pdv::test {

class LoopbackListener {
 public:
  // "stalled": fill the accept queue so further SYNs are dropped.
  explicit LoopbackListener(bool stalled = false);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  std::string address() const;  // "127.0.0.1:PORT"

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// An address on loopback where nothing listens (a port just released).
std::string closed_loopback_address();

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_LOOPBACK_H_
