// A Platform without windows, for tools/pdv-cmd and the host tests: the
// XDG data folder, message boxes written to standard error.
#ifndef PDV_LIB_HEADLESS_PLATFORM_H_
#define PDV_LIB_HEADLESS_PLATFORM_H_

#include <string>

#include "platform/platform.h"

namespace pdv {

class HeadlessPlatform : public Platform {
 public:
  Result<std::filesystem::path> data_dir() override;
  void show_error_box(const std::string& title, const std::string& text) override;
  // There is no event loop to ask: always false, so the caller ends the
  // process itself.
  bool request_exit(int code) override { return false; }
  // PDV_NET_PROBES (comma-separated "host:port") when set.
  std::vector<std::string> net_probe_addresses() override;
};

}  // namespace pdv

#endif  // PDV_LIB_HEADLESS_PLATFORM_H_
