#include "lib/utility_commands.h"

#include <chrono>
#include <cstdlib>

#include "lib/app_identity.h"
#include "util/tcp_probe.h"

namespace pdv {

Result<Json> app_info(CommandContext&, const Args&) {
  return Json{{"name", kProductName}, {"version", kVersion}};
}

std::vector<std::string> net_probe_addresses() {
  const char* env = std::getenv("PDV_NET_PROBES");
  if (env == nullptr) return {"1.1.1.1:443", "8.8.8.8:443", "9.9.9.9:443"};
  std::vector<std::string> out;
  std::string text(env);
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

Result<Json> net_status(CommandContext&, const Args&) {
  constexpr auto kTimeout = std::chrono::milliseconds(1500);
  for (const std::string& address : net_probe_addresses()) {
    if (tcp_connects(address, kTimeout)) return Json(true);
  }
  return Json(false);
}

}  // namespace pdv
