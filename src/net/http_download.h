// One HTTP(S) GET of a binary file kept in memory, up to a size limit.
#ifndef PDV_NET_HTTP_DOWNLOAD_H_
#define PDV_NET_HTTP_DOWNLOAD_H_

#include <cstddef>
#include <string>

#include "net/http_get.h"

namespace pdv {

// Gets "url" (redirects followed, to https only), with the header
// "Accept: {accept}" unless "accept" is empty. A body over "max_bytes", no
// connection or a time-out leave "answered" false.
HttpGetAnswer http_get_limited(const std::string& url, size_t max_bytes, long timeout_ms,
                               const std::string& accept);

// A binary file: http_get_limited asking for "application/octet-stream".
HttpGetAnswer http_download(const std::string& url, size_t max_bytes, long timeout_ms);

}  // namespace pdv

#endif  // PDV_NET_HTTP_DOWNLOAD_H_
