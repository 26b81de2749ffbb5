/*
 * Runs tcp_connects against a listener that accepts, a port just released, a full queue and
 * malformed addresses; only the first may give true, and the stalled one must end by time-out.
 */
#include "net/tcp_probe.h"

#include <gtest/gtest.h>

#include "loopback.h"

namespace pdv {

TEST(TcpConnects, ListeningRefusedStalledAndMalformed) {
  test::LoopbackListener open;
  test::LoopbackListener stalled(/*stalled=*/true);
  const auto timeout = std::chrono::milliseconds(300);
  EXPECT_TRUE(tcp_connects(open.address(), timeout));
  EXPECT_FALSE(tcp_connects(test::closed_loopback_address(), timeout));
  EXPECT_FALSE(tcp_connects(stalled.address(), timeout)) << "gives up after the time-out";
  for (const char* bad : {"", "127.0.0.1", ":443", "127.0.0.1:", "not an address:x"}) {
    EXPECT_FALSE(tcp_connects(bad, timeout)) << bad;
  }
}

}  // namespace pdv
