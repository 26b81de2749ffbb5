#include "lib/headless_platform.h"

#include <cstdio>

#include "lib/app_identity.h"

namespace pdv {

Result<std::filesystem::path> HeadlessPlatform::data_dir() {
  return xdg_data_dir(kAppIdentifier);
}

void HeadlessPlatform::show_error_box(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
}

}  // namespace pdv
