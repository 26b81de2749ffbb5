/*
 * Runs the size-limited GET with a cap of 256 KiB.
 */
#include "net/http_get.h"

#include "net/http_download.h"

namespace pdv {

HttpGetAnswer http_get(const std::string& url, long timeout_ms) {
  return http_get_limited(url, kHttpGetMaxBody, timeout_ms, "");
}

}  // namespace pdv
