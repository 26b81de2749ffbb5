/*
 * Two commands answered by the host itself: fixed product data, and whether the network can be
 * reached.
 */
#include "lib/utility_commands.h"

#include <chrono>

#include "lib/app_identity.h"
#include "net/tcp_probe.h"
#include "platform/platform.h"

namespace pdv {

Result<Json> app_info(CommandContext&, const Args&) {
  return Json{{"name", kProductName}, {"version", kVersion}};
}

Result<Json> net_status(CommandContext& ctx, const Args&) {
  constexpr auto kTimeout = std::chrono::milliseconds(1500);
  // The first address that connects ends the loop; three silent ones at 1.5 s each take about 4.5
  // s.
  for (const std::string& address : ctx.app.net_probe_addresses()) {
    if (tcp_connects(address, kTimeout)) return Json(true);
  }
  return Json(false);
}

}  // namespace pdv
