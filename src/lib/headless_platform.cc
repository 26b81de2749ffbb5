/*
 * Serves a run without windows: the data folder is the XDG one and error boxes become text on
 * stderr.
 */
#include "lib/headless_platform.h"

#include <cstdio>
#include <cstdlib>

#include "lib/app_identity.h"

namespace pdv {

Result<std::filesystem::path> HeadlessPlatform::data_dir() {
  return xdg_data_dir(kAppIdentifier);
}

std::vector<std::string> HeadlessPlatform::net_probe_addresses() {
  // When set, the variable replaces the built-in probe list instead of adding to it.
  const char* probes = std::getenv("PDV_NET_PROBES");
  return probes != nullptr ? probe_address_list(probes) : Platform::net_probe_addresses();
}

void HeadlessPlatform::show_error_box(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
}

}  // namespace pdv
